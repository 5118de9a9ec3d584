// Tags, branches and the frame sort of the draw context.
//
// The tag array of a frame holds live tags from index 0 upward and the tags of
// closed branches from the top end downward (`mMaxTag` is the boundary); the
// work half of the tag buffer mirrors it position for position and is the
// sort's scratch space:
//
//   mpTag:      [ live tags ... mTagNum |   free   | mMaxTag ... branch tags ]
//   mpTagWork:  [ scratch of the live   |          | scratch of each branch  ]
//
// The sort cuts every branch into chunks (one below 1,024 tags, else n / 1,024
// but at most 7, and the rest as one more), sorts the chunks on the main
// system's job threads into their scratch, merges each branch's chunks back
// into its own tags as one more job, and last sorts the live tags on the
// calling thread. Every step is stable, so equal keys keep their recording
// order; between chunks the earlier one's tag comes first.

#include "engine/render/cDraw.h"

#include "engine/core/ZrLog.h"

#include <algorithm>
#include <cstring>
#include <new>

using nDraw::Tag;

namespace {

/// Runs narrower than this copy their tails tag by tag; wider ones as a block.
constexpr uint32_t kDrawSortBlockTail = 32;

/// Merges the sorted runs [a, a + na) and [b, b + nb) into `out`; the left run's tag goes
/// first on equal keys.
inline void drawSortMergeRuns(const Tag* a, uint32_t na, const Tag* b, uint32_t nb, Tag* out, uint32_t width) {
    const Tag* const aEnd = a + na;
    const Tag* const bEnd = b + nb;
    // Already in order (common for nearly sorted frames): one copy.
    if (na == 0 || nb == 0 || !(b->mKey < aEnd[-1].mKey)) {
        std::memcpy(out, a, na * sizeof(Tag));
        std::memcpy(out + na, b, nb * sizeof(Tag));
        return;
    }
    while (a < aEnd && b < bEnd) {
        // Without a branch: the right tag goes first only when its key is smaller.
        const bool right = b->mKey < a->mKey;
        *out++ = right ? *b : *a;
        b += right;
        a += !right;
    }
    const Tag* tail = a < aEnd ? a : b;
    const uint32_t rest = static_cast<uint32_t>(a < aEnd ? aEnd - a : bEnd - b);
    if (width < kDrawSortBlockTail) {
        for (uint32_t i = 0; i < rest; ++i) out[i] = tail[i];
    } else {
        std::memcpy(out, tail, rest * sizeof(Tag));
    }
}

/// Queues `n` jobs of `method` on the main system, one per item, and runs them; the calls
/// run here when no main system exists or its job table refuses them.
template <class Item>
void drawSortRunJobs(cDraw* draw, sMain::JobFunction method, void (cDraw::*direct)(sMain::Word), Item* items,
                     uint32_t n) {
    sMain* main = sMain::getInstance();
    bool queued = false;
    for (uint32_t i = 0; i < n; ++i) {
        const sMain::Word arg = reinterpret_cast<sMain::Word>(&items[i]);
        if (main && main->addJob(draw, method, arg) >= 0) {
            queued = true;
        } else {
            (draw->*direct)(arg);
        }
    }
    if (queued) main->executeJob(sMain::JOB_CALL_ARG_ALT);
}

} // namespace

void cDraw::reportOverflow(uint32_t* count, const char* what, uint32_t n) {
    // Counted always, printed once: a recording that overflows does so every frame.
    const bool first = *count == 0;
    *count += n;
    if (first) ZrLog::print("cDraw : %s.\n", what);
}

uint32_t cDraw::getCommandOffset(const void* command) {
    const sRender* render = sRender::getInstance();
    if (render && command && render->isCommandMemory(command)) return render->getCommandOffset(command);
    return UINT32_MAX;
}

bool cDraw::addTag(uint32_t key, uint32_t offset) {
    if (!mpTag || mTagNum >= mMaxTag) {
        reportOverflow(&mTagOverflowNum, "tag array full; further commands are not drawn");
        return false;
    }
    mpTag[mTagNum++] = {key, offset};
    return true;
}

// --- branches -----------------------------------------------------------------------------

uint32_t cDraw::beginBranch(uint16_t kind, const char* name) {
    const uint32_t start = mTagNum;
    if (mRefusedBranchNum > 0 || !pushState(true)) {
        // The matching `endBranch` closes nothing; inner branches are refused as well.
        ++mRefusedBranchNum;
        return 1;
    }
    mTagName[mStackNum - 1] = {name ? name : "", start};
    mState.mBranchKind = kind;
    mState.mpTargetSet = nullptr;
    mState.mpDepthTexture = nullptr;
    mState.mpDepthView = nullptr;
    return 0;
}

nDraw::BranchCommand* cDraw::endBranch() {
    if (mRefusedBranchNum > 0) {
        --mRefusedBranchNum;
        return nullptr;
    }
    if (mStackNum == 0 || !mTagName[mStackNum - 1].mpName) {
        reportStackFault("branch closed while none is open");
        return nullptr;
    }
    const TagName level = mTagName[mStackNum - 1];
    mTagName[mStackNum - 1] = TagName();
    popState(true);

    const uint32_t start = std::min(level.mTagStart, mTagNum);
    const uint32_t n = mTagNum - start;
    // The branch's own tag needs a place below its tags once they have moved up.
    nDraw::BranchCommand* command = nullptr;
    if (mBranchNum >= BRANCH_NUM) {
        reportOverflow(&mBranchOverflowNum, "branch table full (256 a frame); the branch is not drawn");
    } else if (!mpTag || mTagNum >= mMaxTag) {
        reportOverflow(&mTagOverflowNum, "tag array full; further commands are not drawn");
    } else {
        command = static_cast<nDraw::BranchCommand*>(reserveCommand(sizeof(nDraw::BranchCommand)));
    }
    if (!command) {
        mTagNum = start;
        return nullptr;
    }

    mMaxTag -= n;
    std::memmove(mpTag + mMaxTag, mpTag + start, n * sizeof(Tag));
    mTagNum = start;
    command = new (command) nDraw::BranchCommand;
    command->mHeader = nDraw::makeCommandHeader(nDraw::COMMAND_BRANCH, mCmdSerial++, mUndoNum);
    command->mpName = level.mpName;
    command->mpTags = mpTag + mMaxTag;
    command->mTagNum = n;
    mpTag[mTagNum++] = {getTagKey(), getCommandOffset(command)};
    mpBranch[mBranchNum++] = command;
    return command;
}

// --- split recording ----------------------------------------------------------------------

void cDraw::bindFrameSplit(cDraw* contexts, uint32_t count) {
    if (!contexts || count == 0) return;
    const uint32_t share = mMaxTag / count;
    for (uint32_t i = 0; i < count; ++i) {
        cDraw& c = contexts[i];
        c.bindFrame();
        c.mpTag = mpTagWork ? mpTagWork + size_t(i) * share : nullptr;
        c.mTagNum = 0;
        c.mMaxTag = c.mTagHalf = c.mpTag ? share : 0;
        c.mContextNo = i;
        // Every context starts from this one's state: the block and the whole table.
        c.mState = mState;
        c.mParamNum = mParamNum;
        c.mParam.assign(mParam.begin(), mParam.end());
    }
}

void cDraw::mergeTags(cDraw* contexts, uint32_t count) {
    if (!contexts) return;
    for (uint32_t i = 0; i < count; ++i) {
        cDraw& c = contexts[i];
        const uint32_t room = mpTag && mMaxTag > mTagNum ? mMaxTag - mTagNum : 0;
        const uint32_t take = std::min(c.mTagNum, room);
        if (take < c.mTagNum)
            reportOverflow(&mTagOverflowNum, "tag array full; gathered commands are not drawn", c.mTagNum - take);
        if (take) std::memcpy(mpTag + mTagNum, c.mpTag, take * sizeof(Tag));
        mTagNum += take;

        for (uint32_t b = 0; b < c.mBranchNum; ++b) {
            nDraw::BranchCommand* branch = c.mpBranch[b];
            const uint32_t n = branch->mTagNum;
            if (mBranchNum >= BRANCH_NUM || !mpTag || mMaxTag - mTagNum < n) {
                // Its tags stay in the work half, which the sort overwrites: the branch
                // becomes empty rather than point there.
                branch->mpTags = nullptr;
                branch->mTagNum = 0;
                reportOverflow(&mBranchOverflowNum, "branch table or tag array full; a gathered branch is not drawn");
                continue;
            }
            mMaxTag -= n;
            if (n) std::memcpy(mpTag + mMaxTag, branch->mpTags, n * sizeof(Tag));
            branch->mpTags = mpTag + mMaxTag;
            mpBranch[mBranchNum++] = branch;
        }
        c.mTagNum = 0;
        c.mBranchNum = 0;
        adoptPages(c);
    }
}

// --- the sort -----------------------------------------------------------------------------

Tag* cDraw::mergeSortTags(Tag* tags, uint32_t count, Tag* work) {
    if (count <= 1) return tags;
    // First pass: pairs into the work area, the second tag first only when its key is smaller.
    uint32_t i = 0;
    for (; i + 1 < count; i += 2) {
        const bool swap = tags[i + 1].mKey < tags[i].mKey;
        work[i] = tags[i + swap];
        work[i + 1] = tags[i + !swap];
    }
    if (i < count) work[i] = tags[i];
    // Runs of width 4, 8, ... merged back and forth, until one run covers the count.
    Tag* src = work;
    Tag* dst = tags;
    for (uint64_t width = 4; width / 2 < count; width *= 2) {
        const uint32_t half = static_cast<uint32_t>(width / 2);
        for (uint64_t s = 0; s < count; s += width) {
            const uint32_t left = static_cast<uint32_t>(s);
            const uint32_t mid = static_cast<uint32_t>(std::min<uint64_t>(s + half, count));
            const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(s + width, count));
            drawSortMergeRuns(src + left, mid - left, src + mid, end - mid, dst + left, half);
        }
        std::swap(src, dst);
    }
    return src;
}

void cDraw::sortTagChunk(sMain::Word chunk) {
    const SortChunk* c = reinterpret_cast<const SortChunk*>(chunk);
    const Tag* sorted = mergeSortTags(c->mpTags, c->mNum, c->mpWork);
    if (sorted != c->mpWork) std::memcpy(c->mpWork, sorted, c->mNum * sizeof(Tag));
}

void cDraw::mergeTagChunks(sMain::Word branch) {
    constexpr uint32_t kWays = SORT_CHUNK_MAX + 1;
    static_assert((kWays & (kWays - 1)) == 0, "the chunk number is kept in the low bits");
    const SortBranch* b = reinterpret_cast<const SortBranch*>(branch);
    const uint32_t k = std::min(b->mChunkNum, kWays);
    const Tag* at[kWays] = {};
    const Tag* end[kWays] = {};
    // Each chunk's next tag as {key, chunk number}: the smallest pair is the smallest key
    // and, among equal keys, the lower chunk. An exhausted chunk (or none) is all ones.
    uint64_t head[kWays];
    uint32_t total = 0;
    for (uint32_t i = 0; i < kWays; ++i) {
        if (i < k) {
            at[i] = b->mpChunk[i].mpWork;
            end[i] = at[i] + b->mpChunk[i].mNum;
            total += b->mpChunk[i].mNum;
        }
        head[i] = at[i] < end[i] ? uint64_t(at[i]->mKey) << 32 | i : UINT64_MAX;
    }
    Tag* out = b->mpTags;
    for (uint32_t n = 0; n < total; ++n) {
        uint64_t least = head[0];
        for (uint32_t i = 1; i < kWays; ++i) least = std::min(least, head[i]);
        const uint32_t i = static_cast<uint32_t>(least & (kWays - 1));
        *out++ = *at[i]++;
        head[i] = at[i] < end[i] ? uint64_t(at[i]->mKey) << 32 | i : UINT64_MAX;
    }
}

uint32_t cDraw::sortTags() {
    if (!mpTag || !mpTagWork) {
        mSortedTagNum = mTagNum;
        return mTagNum;
    }
    // The tag array proper: `mpTag` may already point into the work half after a sort.
    Tag* const array = mpTagWork - mTagHalf;
    const uintptr_t arrayAt = reinterpret_cast<uintptr_t>(array);

    // Every branch with tags gets one chunk descriptor at least (there are as many as
    // branches); the spare ones go to the branches in order, and a branch whose chunks no
    // longer fit is sorted as one chunk.
    uint32_t nonEmpty = 0;
    for (uint32_t b = 0; b < mBranchNum; ++b) nonEmpty += mpBranch[b]->mTagNum != 0;
    uint32_t spare = SORT_CHUNK_NUM - std::min(nonEmpty, SORT_CHUNK_NUM);
    uint32_t chunkNum = 0;
    uint32_t jobNum = 0;
    uint64_t branchTags = 0;
    for (uint32_t b = 0; b < mBranchNum; ++b) {
        const nDraw::BranchCommand* branch = mpBranch[b];
        const uint32_t n = branch->mTagNum;
        branchTags += n;
        if (n == 0) continue;
        // Only tags in the top end of this array have a scratch area to match.
        const uintptr_t at = reinterpret_cast<uintptr_t>(branch->mpTags);
        const uint64_t index = (at - arrayAt) / sizeof(Tag);
        if (at < arrayAt || (at - arrayAt) % sizeof(Tag) != 0 || index < mMaxTag || index + n > mTagHalf) continue;

        const uint32_t d = n < SORT_CHUNK_TAGS ? 1 : std::min(n / SORT_CHUNK_TAGS, SORT_CHUNK_MAX);
        uint32_t size = n / d;
        const uint32_t want = d + (n % d != 0);
        if (want - 1 > spare) {
            size = n;
            reportOverflow(&mChunkOverflowNum, "chunk table full (256 a sort); large branches are sorted whole");
        } else {
            spare -= want - 1;
        }
        SortBranch& job = mSortBranch[jobNum++];
        job.mpChunk = &mSortChunk[chunkNum];
        job.mChunkNum = 0;
        job.mpTags = array + index;
        for (uint32_t s = 0; s < n;) {
            const uint32_t len = s + size < n ? size : n - s;
            mSortChunk[chunkNum++] = {array + index + s, len, mpTagWork + index + s};
            ++job.mChunkNum;
            s += len;
        }
    }

    mSortChunkNum = chunkNum;
    drawSortRunJobs(this, sMain::method<&cDraw::sortTagChunk>(), &cDraw::sortTagChunk, mSortChunk, chunkNum);
    drawSortRunJobs(this, sMain::method<&cDraw::mergeTagChunks>(), &cDraw::mergeTagChunks, mSortBranch, jobNum);

    // The live tags last, on this thread, with the other of the two buffers as scratch.
    Tag* work = mpTag == array ? mpTagWork : array;
    mpTag = mergeSortTags(mpTag, mTagNum, work);
    mSortedTagNum = static_cast<uint32_t>(mTagNum + branchTags);
    return mTagNum;
}
