#pragma once
// Reads back what the tools recorded into a draw context's primitive recorder:
// the packets of its innermost open tag in the order they were added, each
// with its header fields and its vertices from the frame's vertex pool
// (colours split into r, g, b, a bytes; texture coordinates as stored, x 4096).

#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/nPrim.h"
#include "engine/render/sPrimitive.h"

#include <cstdint>
#include <cstring>
#include <vector>

struct cToolQuad {
    struct Vertex {
        float x = 0, y = 0, z = 0;
        uint8_t color[4] = {}; ///< r, g, b, a
        int16_t u = 0, v = 0;
    };
    uint32_t mType = 0;      ///< primitive type of the header
    uint32_t mBlend = 0;     ///< blend mode of the header
    uint32_t mTexSet = 0;    ///< texture-set id of the header, 0 untextured
    uint32_t mPass = 0;      ///< the sort key's pass
    uint32_t mVertexNum = 0; ///< vertices the packet names
    Vertex mVertex[4];
};

class cToolQuadReader {
public:
    /// The packets of `context`'s recorder; the vector is rebuilt in place (references to its
    /// elements stay usable while the count does not grow).
    const std::vector<cToolQuad>& read(const sPrimitive& primitive, const cDraw& context) {
        mQuads.clear();
        const cPrim* rec = primitive.getRecorder(context.mContextNo);
        const nPrim::SortEntry* e = rec ? rec->getTagEntries() : nullptr;
        const uint32_t n = rec ? rec->getTagPacketNum() : 0;
        for (uint32_t i = 0; e && i < n; ++i) {
            const nPrim::Packet* p = primitive.getPacket(e[i].mPacket);
            if (!p) continue;
            cToolQuad q;
            q.mType = nPrim::getType(p->mHeader);
            q.mBlend = nPrim::getBlendMode(p->mHeader);
            q.mTexSet = nPrim::getTexSetId(p->mHeader);
            q.mPass = nPrim::getKeyPass(p->mKey);
            q.mVertexNum = p->mVertexNum;
            const auto* v = reinterpret_cast<const nPrim::Vertex*>(primitive.getVertexPointer(p->mVertex));
            for (uint32_t k = 0; v && k < 4 && k < p->mVertexNum; ++k) {
                q.mVertex[k].x = v[k].x;
                q.mVertex[k].y = v[k].y;
                q.mVertex[k].z = v[k].z;
                std::memcpy(q.mVertex[k].color, &v[k].mColor, 4);
                q.mVertex[k].u = v[k].u;
                q.mVertex[k].v = v[k].v;
            }
            mQuads.push_back(q);
        }
        return mQuads;
    }

private:
    std::vector<cToolQuad> mQuads;
};
