#include "platform/gpu/ZrGpuDevice.h"

#include "platform/gpu/ZrGpuGlDevice.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

struct FormatRow {
    ZrGpuFormat mFormat;
    const char* mName;
    uint32_t mBlockBytes;
    uint32_t mBlockSide;
};

#define ZR_GPU_FORMAT(name, bytes, side) {ZrGpuFormat::name, #name, bytes, side}
constexpr FormatRow FORMATS[] = {
    ZR_GPU_FORMAT(R32G32B32A32_FLOAT, 16, 1),
    ZR_GPU_FORMAT(R16G16B16A16_FLOAT, 8, 1),
    ZR_GPU_FORMAT(R16G16B16A16_UNORM, 8, 1),
    ZR_GPU_FORMAT(R16G16B16A16_SNORM, 8, 1),
    ZR_GPU_FORMAT(R32G32_FLOAT, 8, 1),
    ZR_GPU_FORMAT(R10G10B10A2_UNORM, 4, 1),
    ZR_GPU_FORMAT(R11G11B10_FLOAT, 4, 1),
    ZR_GPU_FORMAT(R8G8B8A8_UNORM, 4, 1),
    ZR_GPU_FORMAT(R8G8B8A8_UNORM_SRGB, 4, 1),
    ZR_GPU_FORMAT(R8G8B8A8_SNORM, 4, 1),
    ZR_GPU_FORMAT(R16G16_FLOAT, 4, 1),
    ZR_GPU_FORMAT(R16G16_UNORM, 4, 1),
    ZR_GPU_FORMAT(R16G16_SNORM, 4, 1),
    ZR_GPU_FORMAT(R32_FLOAT, 4, 1),
    ZR_GPU_FORMAT(R24G8_TYPELESS, 4, 1),
    ZR_GPU_FORMAT(D24_UNORM_S8_UINT, 4, 1),
    ZR_GPU_FORMAT(R24_UNORM_X8_TYPELESS, 4, 1),
    ZR_GPU_FORMAT(X24_TYPELESS_G8_UINT, 4, 1),
    ZR_GPU_FORMAT(R16_FLOAT, 2, 1),
    ZR_GPU_FORMAT(R16_UNORM, 2, 1),
    ZR_GPU_FORMAT(R16_UINT, 2, 1),
    ZR_GPU_FORMAT(R8_UNORM, 1, 1),
    ZR_GPU_FORMAT(A8_UNORM, 1, 1),
    ZR_GPU_FORMAT(BC1_UNORM, 8, 4),
    ZR_GPU_FORMAT(BC1_UNORM_SRGB, 8, 4),
    ZR_GPU_FORMAT(BC2_UNORM, 16, 4),
    ZR_GPU_FORMAT(BC2_UNORM_SRGB, 16, 4),
    ZR_GPU_FORMAT(BC3_UNORM, 16, 4),
    ZR_GPU_FORMAT(BC3_UNORM_SRGB, 16, 4),
    ZR_GPU_FORMAT(BC4_UNORM, 8, 4),
    ZR_GPU_FORMAT(BC4_SNORM, 8, 4),
    ZR_GPU_FORMAT(BC5_SNORM, 16, 4),
    ZR_GPU_FORMAT(B5G6R5_UNORM, 2, 1),
    ZR_GPU_FORMAT(B5G5R5A1_UNORM, 2, 1),
    ZR_GPU_FORMAT(B8G8R8A8_UNORM, 4, 1),
    ZR_GPU_FORMAT(B8G8R8X8_UNORM, 4, 1),
    ZR_GPU_FORMAT(B8G8R8A8_UNORM_SRGB, 4, 1),
};
#undef ZR_GPU_FORMAT

const FormatRow* findFormat(ZrGpuFormat format) {
    for (const FormatRow& row : FORMATS) {
        if (row.mFormat == format) return &row;
    }
    return nullptr;
}

std::atomic<ZrGpuDevice*> gCurrent{nullptr};

} // namespace

ZrGpuFormatInfo ZrGpuFormatInfo::of(ZrGpuFormat format) {
    const FormatRow* row = findFormat(format);
    if (!row) return {};
    return {row->mBlockBytes, row->mBlockSide};
}

const char* ZrGpuFormatInfo::name(ZrGpuFormat format) {
    const FormatRow* row = findFormat(format);
    return row ? row->mName : "?";
}

void ZrGpuFormatInfo::packedSize(uint32_t width, uint32_t height, uint32_t* rowBytes, uint32_t* rows) const {
    const uint32_t side = mBlockSide ? mBlockSide : 1;
    const uint32_t columns = width ? (width + side - 1) / side : 1;
    *rowBytes = columns * mBlockBytes;
    *rows = height ? (height + side - 1) / side : 1;
}

ZrGpuDevice* ZrGpuDevice::getCurrent() {
    if (ZrGpuDevice* device = gCurrent.load(std::memory_order_acquire)) return device;
    // Made on first use and kept to the end of the process, so that objects released
    // during static destruction still find their device.
    static ZrGpuRecordingDevice* recording = new ZrGpuRecordingDevice();
    return recording;
}

void ZrGpuDevice::setCurrent(ZrGpuDevice* device) { gCurrent.store(device, std::memory_order_release); }

uint32_t ZrGpuDevice::fullLevelNum(uint32_t size) {
    uint32_t levels = 0;
    for (; size; size >>= 1) ++levels;
    return levels;
}

std::unique_ptr<ZrGpuDevice> ZrGpuDevice::create(ZrGpuBackend backend, void* sdlWindow, std::string* error) {
    switch (backend) {
    case ZrGpuBackend::RECORDING: return std::make_unique<ZrGpuRecordingDevice>();
    case ZrGpuBackend::OPENGL: return ZrGpuGlDevice::create(sdlWindow, error);
    }
    if (error) *error = "unknown backend";
    return nullptr;
}

namespace {

/// The program's choice: -1 none (the environment decides), else a `ZrGpuBackend`.
std::atomic<int32_t> gChosenBackend{-1};
/// The device `openChosenBackend` made; kept to the end of the process, as objects
/// released during static destruction still reach it.
ZrGpuDevice* gOpenedDevice = nullptr;

} // namespace

ZrGpuBackend ZrGpuDevice::getChosenBackend() {
    const int32_t chosen = gChosenBackend.load();
    if (chosen >= 0) return static_cast<ZrGpuBackend>(chosen);
    ZrGpuBackend backend = ZrGpuBackend::RECORDING;
    const char* name = std::getenv(BACKEND_ENV);
    if (name && *name && findBackend(name, &backend)) return backend;
    return ZrGpuBackend::RECORDING;
}

bool ZrGpuDevice::chooseBackend(const char* name) {
    if (!name) {
        gChosenBackend.store(-1);
        return true;
    }
    ZrGpuBackend backend = ZrGpuBackend::RECORDING;
    if (!findBackend(name, &backend)) return false;
    gChosenBackend.store(static_cast<int32_t>(backend));
    return true;
}

bool ZrGpuDevice::openChosenBackend(void* sdlWindow, std::string* error) {
    const ZrGpuBackend backend = getChosenBackend();
    if (backend == ZrGpuBackend::RECORDING) return true;
    if (gOpenedDevice) return getCurrent() == gOpenedDevice;
    if (!sdlWindow) {
        if (error) *error = "no window to draw into";
        return false;
    }
    std::unique_ptr<ZrGpuDevice> device = create(backend, sdlWindow, error);
    if (!device) return false;
    gOpenedDevice = device.release();
    setCurrent(gOpenedDevice);
    return true;
}

bool ZrGpuDevice::findBackend(const char* name, ZrGpuBackend* out) {
    if (!name || !out) return false;
    if (std::strcmp(name, "recording") == 0) *out = ZrGpuBackend::RECORDING;
    else if (std::strcmp(name, "gl") == 0) *out = ZrGpuBackend::OPENGL;
    else return false;
    return true;
}
