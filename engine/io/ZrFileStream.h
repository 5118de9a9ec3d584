#pragma once
// A stream over an open `ZrFile`, which it does not own. Every operation
// forwards to the file; without a file the base answers come back.
//
//   ZrFile file("save\\slot0.bin", ZrFile::MODE_READ);
//   ZrFileStream in(&file);
//   reader.read(&in);

#include "engine/io/ZrStream.h"

class ZrFile;

class ZrFileStream : public ZrStream {
    ZR_DTI_DECLARE(ZrFileStream)

    ZrFileStream() = default;
    explicit ZrFileStream(ZrFile* file) : mpFile(file) {}

    void setFile(ZrFile* file) { mpFile = file; }
    ZrFile* getFile() const { return mpFile; }

    bool isReadable() override;
    bool isWritable() override;
    /// A file open for reading or writing.
    bool isSeekable() override;
    bool isAsync() override;
    uint32_t tell() override;
    /// Closes the file and forgets it.
    void close() override;
    uint32_t read(void* dst, uint32_t count) override;
    uint32_t readAsync(void* dst, uint32_t count) override;
    void wait() override;
    bool isBusy() override;
    uint32_t write(const void* src, uint32_t count) override;
    uint32_t getSize() override;
    uint32_t seek(uint32_t offset, uint32_t origin) override;

private:
    ZrFile* mpFile = nullptr;
};
