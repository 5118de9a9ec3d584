#include "engine/render/cArea.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/render/sShader2.h"

#include <cstdio>
#include <cstring>

// Areas are made by the area system alone, never by a loader from what a file names.
ZR_DTI_DEFINE_ABSTRACT(cArea, ZrObject, ZrDTI::FLAG_NOT_FROM_FILES)

cArea::~cArea() {
    if (mpShaderArchive) mpShaderArchive->release();
    mpShaderArchive = nullptr;
}

void cArea::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using P = ZrProperty;
    list->addField("Area", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addField("mInit", P::TYPE_BOOL, 0, this, &mInit);
    list->addField("mRno", P::TYPE_U32, 0, this, &mRno);
    list->addField("mAreaPt", P::TYPE_S32, 0, this, &mAreaPt);
    const uint16_t resourceType = P::findTypeCode("resource");
    list->addField("mpShaderArchive", resourceType ? resourceType : uint16_t(P::TYPE_CLASSREF), P::ATTR_NOSTORE, this,
                   &mpShaderArchive);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

bool cArea::load() {
    if (!mpShaderArchive) {
        sResource* resources = sResource::getInstance();
        if (!resources) return true; // no resource system: no file can be found
        char path[300];
        std::snprintf(path, sizeof(path), "sa\\%s\\%s", sShader2::getPlatformName(-1), getShaderArchiveName());
        char file[261] = "";
        resources->getTypeFilePath(file, &rArchive::DTI, path);
        // No archive for this area and shader model: nothing to wait for.
        if (!file[0] || !ZrFile::exists(file)) return true;
        mpShaderArchive = resources->getResource(&rArchive::DTI, path, sResource::LOAD_ASYNC);
        // Refused: asked again on the next step.
        if (!mpShaderArchive) return false;
    }
    // Loaded, or failed (the area then runs without it).
    return (mpShaderArchive->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)) != 0;
}

void cArea::leave() {
    if (mpShaderArchive) mpShaderArchive->release();
    mpShaderArchive = nullptr;
}

const char* cArea::getShaderArchiveName() {
    if (mShaderArchiveName.getLength() != 0) return mShaderArchiveName.getText();
    const char* name = getName();
    if (!name) name = "";
    // "aRoom000" names the archive "Room000"; "abc" keeps its 'a'.
    if (name[0] == 'a' && name[1] >= 'A' && name[1] <= 'Z') ++name;
    char text[256];
    std::strncpy(text, name, 255);
    text[255] = '\0';
    for (char* c = text; *c; ++c) {
        if (*c == '<' || *c == '>') *c = '_';
    }
    mShaderArchiveName = ZrString(text);
    return mShaderArchiveName.getText();
}
