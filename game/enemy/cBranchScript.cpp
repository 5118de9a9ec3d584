#include "game/enemy/cBranchScript.h"

#include "engine/core/ZrLog.h"

namespace {

constexpr uint8_t BRANCH_IF = 0xF0;
constexpr uint8_t BRANCH_IF_NOT = 0xF1;
constexpr uint8_t BRANCH_AND = 0xF2;
constexpr uint8_t BRANCH_AND_NOT = 0xF3;
constexpr uint8_t BRANCH_OR = 0xF4;
constexpr uint8_t BRANCH_OR_NOT = 0xF5;
constexpr uint8_t BRANCH_OPEN = 0xF6;
constexpr uint8_t BRANCH_ELSE = 0xF7;
constexpr uint8_t BRANCH_CLOSE = 0xF8;
constexpr uint8_t BRANCH_BREAK = 0xF9;
constexpr uint8_t BRANCH_OPEN2 = 0xFA;
constexpr uint8_t BRANCH_CLOSE2 = 0xFB;
constexpr uint8_t BRANCH_END = 0xFF;

bool branchIsOpen(uint8_t code) {
    return code == BRANCH_IF || code == BRANCH_IF_NOT || code == BRANCH_OPEN || code == BRANCH_OPEN2;
}
bool branchIsClose(uint8_t code) { return code == BRANCH_CLOSE || code == BRANCH_CLOSE2 || code == BRANCH_BREAK; }
bool branchIsCombine(uint8_t code) { return code >= BRANCH_AND && code <= BRANCH_OR_NOT; }

} // namespace

cBranchScript::Step cBranchScript::action(const uint8_t*& /*pos*/) { return Step::BAD; }
int32_t cBranchScript::condition(const uint8_t*& /*pos*/) { return -1; }
bool cBranchScript::skipAction(const uint8_t*& /*pos*/) { return false; }
bool cBranchScript::skipCondition(const uint8_t*& /*pos*/) { return false; }

bool cBranchScript::fail(const uint8_t* pos) {
    ZrLog::print("%s: code 0x%02X at offset %ld is outside the script format; the script ends\n",
                 getScriptName(), static_cast<unsigned>(*pos), static_cast<long>(pos - mpStart));
    mpData = nullptr;
    mDepthCnt = 0;
    return false;
}

bool cBranchScript::skipLevel(const uint8_t*& pos, bool toElse) {
    uint32_t nest = 0;
    for (;;) {
        const uint8_t code = *pos;
        if (code == BRANCH_END) return true; // the end byte stops a skip where it stands
        if (code <= 0xEF) {
            if (!skipAction(pos)) return false;
            continue;
        }
        if (code == BRANCH_IF || code == BRANCH_IF_NOT || branchIsCombine(code)) {
            ++pos;
            if (!skipCondition(pos)) {
                --pos;
                return false;
            }
            if (code == BRANCH_IF || code == BRANCH_IF_NOT) ++nest;
            continue;
        }
        if (branchIsOpen(code)) {
            ++nest;
            ++pos;
            continue;
        }
        if (branchIsClose(code)) {
            ++pos;
            if (nest == 0) {
                if (mDepthCnt > 0) --mDepthCnt;
                return true;
            }
            --nest;
            continue;
        }
        if (code == BRANCH_ELSE && nest == 0 && toElse) {
            ++pos; // the else branch runs inside the same level
            return true;
        }
        ++pos; // an inner ELSE, or 0xFC-0xFE
    }
}

bool cBranchScript::run() {
    if (!mpData) return false;
    const uint8_t* pos = mpData;
    for (;;) {
        const uint8_t code = *pos;
        if (code <= 0xEF) {
            const uint8_t* at = pos;
            const Step step = action(pos);
            if (step == Step::BAD) return fail(at);
            if (step == Step::WAIT) {
                mpData = pos;
                return true;
            }
            continue;
        }
        switch (code) {
        case BRANCH_IF:
        case BRANCH_IF_NOT: {
            const uint8_t* at = pos;
            ++pos;
            ++mDepthCnt;
            int32_t value = condition(pos);
            if (value < 0) return fail(at + 1);
            bool result = (value != 0) != (code == BRANCH_IF_NOT);
            // Further conditions combine left to right with the result so far.
            while (branchIsCombine(*pos)) {
                const uint8_t op = *pos;
                ++pos;
                const uint8_t* condAt = pos;
                value = condition(pos);
                if (value < 0) return fail(condAt);
                const bool term = (value != 0) != (op == BRANCH_AND_NOT || op == BRANCH_OR_NOT);
                result = (op == BRANCH_AND || op == BRANCH_AND_NOT) ? (result && term) : (result || term);
            }
            if (!result && !skipLevel(pos, true)) return fail(pos);
            break;
        }
        case BRANCH_OPEN:
        case BRANCH_OPEN2:
            ++mDepthCnt;
            ++pos;
            break;
        case BRANCH_ELSE:
            // The true branch has run: the else branch is skipped to the level's end.
            ++pos;
            if (!skipLevel(pos, false)) return fail(pos);
            break;
        case BRANCH_CLOSE:
        case BRANCH_CLOSE2:
            if (mDepthCnt > 0) --mDepthCnt;
            ++pos;
            break;
        case BRANCH_BREAK:
            if (mDepthCnt > 0) --mDepthCnt;
            ++pos;
            if (!skipLevel(pos, false)) return fail(pos);
            break;
        case BRANCH_END:
            mpData = pos;
            mDepthCnt = 0;
            return false;
        default: // 0xFC-0xFE, and a combine byte without an IF before it
            if (branchIsCombine(code)) return fail(pos);
            ++pos;
            break;
        }
    }
}
