#pragma once
// The branch-script runner: walks a byte script of actions, conditions and
// block bytes, leaving the meaning of actions and conditions to a subclass.
//
// Codes: 0x00-0xEF an action (the subclass reads it and its operands);
// 0xF0 IF, 0xF1 IF NOT open a level with one condition; 0xF2 AND, 0xF3 AND NOT,
// 0xF4 OR, 0xF5 OR NOT combine a further condition; a false result skips to
// the level's 0xF7 ELSE or to the byte that closes it. 0xF7 met while running
// skips to the end of the level; 0xF8 and 0xFB close a level; 0xF6 and 0xFA
// open one without a condition; 0xF9 closes the level and skips to the end of
// the enclosing one; 0xFC-0xFE do nothing; 0xFF ends the script.
//
//   class cMyScript : public cBranchScript { ... action / condition / skips ... };
//   script.setData(kBytes);
//   while (script.run()) { ... an action asked to wait: resume next frame ... }
//
// A code the subclass does not know ends the run with one log line. The data
// is constant program data; the runner keeps only a pointer into it.
// Threads: whoever owns the runner, one thread at a time.

#include <cstdint>

class cBranchScript {
public:
    /// What an action reports to the runner.
    enum class Step : uint8_t {
        NEXT, ///< go on with the next code
        WAIT, ///< stop this run; the next run resumes where the action left the position
        BAD,  ///< the code is not in the format: the run ends
    };

    cBranchScript() = default;
    virtual ~cBranchScript() = default;
    cBranchScript(const cBranchScript&) = delete;
    cBranchScript& operator=(const cBranchScript&) = delete;

    /// Stores the script start (null allowed) and resets the depth.
    void setData(const uint8_t* data) {
        mpData = data;
        mpStart = data;
        mDepthCnt = 0;
    }
    /// Runs from the current position. True when an action asked to wait; false when the
    /// script ended (0xFF, a null script, or a code outside the format, which is logged).
    bool run();
    /// `setData` then `run`.
    bool runData(const uint8_t* data) {
        setData(data);
        return run();
    }

    [[nodiscard]] const uint8_t* getData() const { return mpData; }
    [[nodiscard]] uint8_t getDepth() const { return mDepthCnt; }

protected:
    /// Executes the action at `pos` (a byte 0x00-0xEF) and moves `pos` past it.
    /// The base knows no action.
    virtual Step action(const uint8_t*& pos);
    /// Evaluates the condition at `pos` and moves `pos` past it: 1 true, 0 false, -1 a code
    /// outside the format. The base knows no condition.
    virtual int32_t condition(const uint8_t*& pos);
    /// Moves `pos` past the action at it without executing it; false for an unknown code.
    virtual bool skipAction(const uint8_t*& pos);
    /// Moves `pos` past the condition at it without evaluating it; false for an unknown code.
    virtual bool skipCondition(const uint8_t*& pos);
    /// The name the log line gives the script.
    virtual const char* getScriptName() const { return "cBranchScript"; }

    const uint8_t* mpData = nullptr; ///< the current position
    uint8_t mDepthCnt = 0;           ///< open levels

private:
    /// Skips forward to the level's ELSE (when `toElse`, stopping after it) or past the
    /// byte that closes it. False on a code outside the format.
    bool skipLevel(const uint8_t*& pos, bool toElse);
    /// Ends the run on a code outside the format: one log line, the script set to null.
    bool fail(const uint8_t* pos);
    const uint8_t* mpStart = nullptr; ///< the script start, for the offset in the log line
};
