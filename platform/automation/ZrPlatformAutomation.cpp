#include "platform/automation/ZrPlatformAutomation.h"

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kAutomationTypeNames[] = {"int", "real", "enum", "bool"};

std::string automationTrim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string automationReal(double v) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.6g", v);
    return text;
}

} // namespace

ZrPlatformAutomation::~ZrPlatformAutomation() { stop(); }

bool ZrPlatformAutomation::start(const char* initText) {
    stop();
    if (!initText || !initText[0]) return false;
    const std::string path = automationTrim(initText);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), in)) > 0) {
        text.append(buffer, got);
        if (text.size() > FILE_MAX) break;
    }
    const bool readError = std::ferror(in) != 0;
    std::fclose(in);
    if (readError || text.size() > FILE_MAX) return false;
    std::FILE* results = std::fopen((path + ".results").c_str(), "wb");
    if (!results) return false;
    startFromText(text.data(), text.size(), results);
    mbOwnsResults = true;
    return true;
}

void ZrPlatformAutomation::startFromText(const char* text, size_t size, std::FILE* results) {
    stop();
    mpResults = results;
    mbOwnsResults = false;
    mbRunning = true;
    parse(text, text ? size : 0);
}

void ZrPlatformAutomation::stop() {
    if (mpResults) {
        std::fflush(mpResults);
        if (mbOwnsResults) std::fclose(mpResults);
    }
    mpResults = nullptr;
    mbOwnsResults = false;
    mbRunning = false;
    mEntries.clear();
    mNext = 0;
    mNextOption = 0;
    mpCurrent = nullptr;
}

void ZrPlatformAutomation::parse(const char* text, size_t size) {
    mBadLineNum = 0;
    size_t lineNo = 0;
    bool lastWasOption = false;
    for (size_t at = 0; at < size;) {
        const void* found = std::memchr(text + at, '\n', size - at);
        const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
        ++lineNo;
        const size_t length = end - at;
        std::string line = automationTrim(std::string(text + at, length));
        at = end + 1;
        auto bad = [&](const char* why) {
            ++mBadLineNum;
            report("error: line " + std::to_string(lineNo) + ": " + why);
            lastWasOption = false;
        };
        if (length > COMMAND_LINE_MAX) {
            bad("longer than the longest command");
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line.find('\0') != std::string::npos) {
            bad("holds a zero byte");
            continue;
        }
        const size_t space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : automationTrim(line.substr(space));
        struct Plain {
            const char* mpWord;
            Command mCommand;
        };
        static const Plain kPlain[] = {{"exit", COMMAND_EXIT},
                                       {"run", COMMAND_RUN},
                                       {"get_all_options", COMMAND_GET_ALL_OPTIONS},
                                       {"get_current_options", COMMAND_GET_CURRENT_OPTIONS},
                                       {"get_benchmarks", COMMAND_GET_BENCHMARKS}};
        bool plain = false;
        for (const Plain& p : kPlain) {
            if (word != p.mpWord) continue;
            plain = true;
            if (!rest.empty()) {
                bad("takes no argument");
            } else {
                mEntries.push_back(Entry{p.mCommand, {}, {}});
                lastWasOption = false;
            }
        }
        if (plain) continue;
        if (word == "run_benchmark") {
            if (rest.empty()) {
                bad("names no benchmark");
                continue;
            }
            mEntries.push_back(Entry{COMMAND_RUN_BENCHMARK, rest, {}});
            lastWasOption = false;
        } else if (word == "set_option") {
            Value value;
            if (!parseOption(rest, &value)) {
                bad("is no option of the form \"set_option <int|real|enum|bool> <name> = <value>\"");
                continue;
            }
            // A run of option lines is one set-options command.
            if (!lastWasOption) mEntries.push_back(Entry{COMMAND_SET_OPTIONS, {}, {}});
            mEntries.back().mValues.push_back(value);
            lastWasOption = true;
        } else {
            bad("is no command");
        }
    }
}

bool ZrPlatformAutomation::parseOption(const std::string& rest, Value* value) {
    const size_t space = rest.find_first_of(" \t");
    if (space == std::string::npos) return false;
    const std::string type = rest.substr(0, space);
    const size_t equals = rest.find(" = ", space);
    if (equals == std::string::npos) return false;
    value->mName = automationTrim(rest.substr(space, equals - space));
    const std::string text = automationTrim(rest.substr(equals + 3));
    if (value->mName.empty() || text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (type == "int") {
        value->mType = TYPE_INT;
        value->mInt = std::strtoll(begin, &end, 10);
        return errno == 0 && end && *end == 0 && value->mInt >= INT32_MIN && value->mInt <= INT32_MAX;
    }
    if (type == "real") {
        value->mType = TYPE_REAL;
        value->mReal = std::strtod(begin, &end);
        return errno == 0 && end && *end == 0 && std::isfinite(value->mReal);
    }
    if (type == "bool") {
        value->mType = TYPE_BOOL;
        if (text == "1" || text == "true") value->mBool = true;
        else if (text == "0" || text == "false") value->mBool = false;
        else return false;
        return true;
    }
    if (type == "enum") {
        value->mType = TYPE_ENUM;
        value->mEnum = text;
        return true;
    }
    return false;
}

ZrPlatformAutomation::Command ZrPlatformAutomation::getNextCommand(std::string* benchmark) {
    mpCurrent = nullptr;
    mNextOption = 0;
    if (!mbRunning || mNext >= mEntries.size()) {
        if (mbRunning) stop();
        return COMMAND_EXIT;
    }
    mpCurrent = &mEntries[mNext++];
    if (mpCurrent->mCommand == COMMAND_EXIT) {
        const Command c = COMMAND_EXIT;
        stop();
        return c;
    }
    if (benchmark && mpCurrent->mCommand == COMMAND_RUN_BENCHMARK) *benchmark = mpCurrent->mText;
    return mpCurrent->mCommand;
}

void ZrPlatformAutomation::addOption(const Option& option) {
    const char* type = kAutomationTypeNames[option.mType & 3];
    std::string line = std::string("option ") + type + " " + option.mName;
    switch (option.mType) {
    case TYPE_ENUM: line += " = " + option.mEnumValue; break;
    case TYPE_INT:
    case TYPE_REAL: line += " " + automationReal(option.mMin) + " " + automationReal(option.mMax); break;
    default: break;
    }
    report(line);
}

void ZrPlatformAutomation::addOptionValue(const Value& value) {
    std::string line = std::string("current ") + kAutomationTypeNames[value.mType & 3] + " " + value.mName + " = ";
    switch (value.mType) {
    case TYPE_INT: line += std::to_string(value.mInt); break;
    case TYPE_REAL: line += automationReal(value.mReal); break;
    case TYPE_ENUM: line += value.mEnum; break;
    default: line += value.mBool ? "1" : "0"; break;
    }
    report(line);
}

bool ZrPlatformAutomation::getNextOption(Value* value) {
    if (!mpCurrent || mpCurrent->mCommand != COMMAND_SET_OPTIONS || mNextOption >= mpCurrent->mValues.size())
        return false;
    *value = mpCurrent->mValues[mNextOption++];
    return true;
}

void ZrPlatformAutomation::addBenchmark(const char* name) { report(std::string("benchmark ") + (name ? name : "")); }
void ZrPlatformAutomation::sendError(const char* text) { report(std::string("error: ") + (text ? text : "")); }
void ZrPlatformAutomation::benchmarkStart() { report("benchmark_start"); }
void ZrPlatformAutomation::benchmarkFrame(double elapsed) { report("frame " + automationReal(elapsed)); }
void ZrPlatformAutomation::addResultValue(const char* name, double value) {
    report(std::string("result ") + (name ? name : "") + " = " + automationReal(value));
}
void ZrPlatformAutomation::benchmarkEnd() {
    report("benchmark_end");
    if (mpResults) std::fflush(mpResults);
}

void ZrPlatformAutomation::report(const std::string& line) {
    mReport.push_back(line);
    if (mpResults) {
        std::fwrite(line.data(), 1, line.size(), mpResults);
        std::fputc('\n', mpResults);
    }
}
