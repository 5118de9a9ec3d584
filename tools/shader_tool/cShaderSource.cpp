#include "tools/shader_tool/cShaderSource.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

/// One token of the text: an identifier, a number or one punctuation character.
struct SourceToken {
    std::string mText;
    uint32_t mLine = 0;
    uint32_t mDepth = 0; ///< braces open before it
};

bool sourceFail(std::string* error, const std::string& why, uint32_t line) {
    if (error) *error = "line " + std::to_string(line + 1) + ": " + why;
    return false;
}

bool sourceIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool sourceIdentChar(char c) { return sourceIdentStart(c) || (c >= '0' && c <= '9'); }

/// A binding or location value: decimal digits only, below `limit`; -1 otherwise.
int32_t sourceSmallNumber(const std::string& text, uint32_t limit) {
    if (text.empty() || text.size() > 4) return -1;
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + uint32_t(c - '0');
    }
    return v < limit ? int32_t(v) : -1;
}

/// Splits the text into tokens outside comments and preprocessor lines, and keeps the
/// text of each line's `//` comment. False for a block comment left open.
bool sourceTokenize(const std::string& text, std::vector<SourceToken>& tokens, std::vector<std::string>& comments,
                    std::string* error) {
    uint32_t line = 0, depth = 0;
    bool lineStart = true;
    comments.assign(1, std::string());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            comments.emplace_back();
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // A preprocessor line ("#version 450"), continued by a backslash at its end.
            while (i < n && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                    ++line;
                    comments.emplace_back();
                    i += 2;
                    continue;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            const size_t end = text.find('\n', i);
            comments[line] = text.substr(i + 2, (end == std::string::npos ? n : end) - i - 2);
            i = end == std::string::npos ? n : end;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) return sourceFail(error, "a block comment is not closed", line);
            for (size_t k = i; k < end; ++k) {
                if (text[k] == '\n') {
                    ++line;
                    comments.emplace_back();
                }
            }
            i = end + 2;
            continue;
        }
        SourceToken t;
        t.mLine = line;
        t.mDepth = depth;
        if (sourceIdentChar(c)) {
            size_t k = i;
            // Numbers take their suffixes and points with them ("1.0f", "0x10u").
            while (k < n && (sourceIdentChar(text[k]) || (!sourceIdentStart(c) && text[k] == '.'))) ++k;
            t.mText = text.substr(i, k - i);
            i = k;
        } else {
            t.mText = std::string(1, c);
            ++i;
            if (c == '{') ++depth;
            if (c == '}') {
                if (depth == 0) return sourceFail(error, "a closing brace without an opening one", line);
                --depth;
            }
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

/// The sampler a texture's line comment names ("sampler <name> <point>"), if any.
bool sourceSamplerComment(const std::string& comment, std::string* name, int32_t* point) {
    std::vector<std::string> words;
    for (size_t i = 0; i < comment.size();) {
        while (i < comment.size() && (comment[i] == ' ' || comment[i] == '\t')) ++i;
        const size_t start = i;
        while (i < comment.size() && comment[i] != ' ' && comment[i] != '\t') ++i;
        if (i > start) words.push_back(comment.substr(start, i - start));
    }
    if (words.empty() || words[0] != "sampler") return false;
    *name = words.size() > 1 ? words[1] : std::string();
    *point = words.size() > 2 ? sourceSmallNumber(words[2], ZrGpuDevice::STAGE_SLOT_NUM) : -1;
    return true;
}

bool sourceValidName(const std::string& name) {
    if (name.empty() || name.size() > ZrGpuShaderBlob::MAX_NAME || !sourceIdentStart(name[0])) return false;
    for (char c : name) {
        if (!sourceIdentChar(c)) return false;
    }
    return true;
}

} // namespace

bool cShaderSource::reflect(ZrGpuStage stage, const std::string& text, ZrGpuShaderBlob* out, std::string* error) {
    using B = ZrGpuShaderBlob::Binding;
    if (text.empty()) return sourceFail(error, "the text is empty", 0);
    if (text.size() > ZrGpuShaderBlob::MAX_BYTES / 2) return sourceFail(error, "the text is too long", 0);
    if (std::memchr(text.data(), 0, text.size())) return sourceFail(error, "the text holds a zero byte", 0);
    std::vector<SourceToken> tokens;
    std::vector<std::string> comments;
    if (!sourceTokenize(text, tokens, comments, error)) return false;

    ZrGpuShaderBlob blob;
    blob.mStage = stage;
    blob.mGlsl = text;
    const bool pixel = stage == ZrGpuStage::PIXEL;

    auto addBinding = [&](B b, uint32_t line) {
        if (!sourceValidName(b.mName)) return sourceFail(error, "a resource name that is empty, too long or not a name", line);
        for (const B& o : blob.mBindings) {
            if (b.mType == B::SAMPLER && o.mType == B::SAMPLER && o.mName == b.mName) {
                if (o.mBindPoint == b.mBindPoint) return true; // one sampler serving several textures
                return sourceFail(error, "sampler " + b.mName + " at two points", line);
            }
            if (o.mType == b.mType && o.mBindPoint == b.mBindPoint)
                return sourceFail(error, b.mName + " and " + o.mName + " share point " + std::to_string(b.mBindPoint), line);
            if (o.mName == b.mName && (o.mType == B::SAMPLER) == (b.mType == B::SAMPLER))
                return sourceFail(error, b.mName + " is declared twice", line);
        }
        if (blob.mBindings.size() >= ZrGpuShaderBlob::MAX_BINDINGS) return sourceFail(error, "more than 512 bindings", line);
        blob.mBindings.push_back(std::move(b));
        return true;
    };

    const size_t n = tokens.size();
    for (size_t i = 0; i < n; ++i) {
        const SourceToken& t = tokens[i];
        if (pixel && t.mText == "discard") blob.mFlags |= ZrGpuShaderBlob::FLAG_DISCARD;
        if (pixel && t.mText == "gl_FragDepth") blob.mFlags |= ZrGpuShaderBlob::FLAG_DEPTH_OUTPUT;
        if (t.mDepth != 0) continue;
        if (t.mText == "uniform") return sourceFail(error, "a uniform without a layout and binding point", t.mLine);
        if (t.mText != "layout") continue;

        // layout ( name [= value], ... ) qualifiers... declaration
        const uint32_t line = t.mLine;
        if (i + 1 >= n || tokens[i + 1].mText != "(") return sourceFail(error, "layout without its list", line);
        int32_t binding = -1, location = -1;
        bool bindingGiven = false, locationGiven = false;
        size_t k = i + 2;
        for (; k < n && tokens[k].mText != ")"; ++k) {
            const std::string& q = tokens[k].mText;
            if ((q == "binding" || q == "location") && k + 2 < n && tokens[k + 1].mText == "=") {
                const int32_t v = sourceSmallNumber(tokens[k + 2].mText, q == "binding" ? ZrGpuDevice::STAGE_SLOT_NUM : 16);
                if (v < 0) return sourceFail(error, q + " " + tokens[k + 2].mText + " is not a point below 16", line);
                (q == "binding" ? binding : location) = v;
                (q == "binding" ? bindingGiven : locationGiven) = true;
                k += 2;
            }
        }
        if (k >= n) return sourceFail(error, "layout list not closed", line);
        // The qualifiers and the declaration up to its end.
        size_t end = k + 1;
        while (end < n && tokens[end].mText != ";" && tokens[end].mText != "{") ++end;
        bool isUniform = false, isOut = false;
        size_t first = k + 1;
        for (size_t q = k + 1; q < end; ++q) {
            const std::string& w = tokens[q].mText;
            if (w == "uniform") isUniform = true;
            if (w == "out") isOut = true;
            if (w == "uniform" || w == "out" || w == "in" || w == "flat" || w == "smooth" || w == "noperspective" ||
                w == "readonly" || w == "writeonly" || w == "highp" || w == "mediump" || w == "lowp")
                first = q + 1;
        }
        if (isUniform) {
            if (!bindingGiven) return sourceFail(error, "a uniform without a binding point", line);
            if (end < n && tokens[end].mText == "{") {
                // A uniform block: its block name is the constant buffer's object name.
                if (end != first + 1) return sourceFail(error, "a uniform block without one name", line);
                B b;
                b.mName = tokens[first].mText;
                b.mType = B::CBUFFER;
                b.mBindPoint = uint32_t(binding);
                if (!addBinding(std::move(b), line)) return false;
            } else {
                if (end != first + 2) return sourceFail(error, "a uniform that is not one typed name", line);
                const std::string& type = tokens[first].mText;
                const bool sampled = type.rfind("sampler", 0) == 0 || type.rfind("isampler", 0) == 0 ||
                                     type.rfind("usampler", 0) == 0;
                if (!sampled) return sourceFail(error, "a plain uniform (constants go in a uniform block)", line);
                B b;
                b.mName = tokens[first + 1].mText;
                b.mType = B::TEXTURE;
                b.mBindPoint = uint32_t(binding);
                std::string samplerName;
                int32_t samplerPoint = -1;
                if (sourceSamplerComment(comments[tokens[first + 1].mLine], &samplerName, &samplerPoint)) {
                    if (samplerPoint < 0) return sourceFail(error, "a sampler comment without a point below 16", line);
                    b.mSamplerPoint = uint32_t(samplerPoint);
                    B s;
                    s.mName = samplerName;
                    s.mType = B::SAMPLER;
                    s.mBindPoint = uint32_t(samplerPoint);
                    if (!addBinding(std::move(s), line)) return false;
                }
                if (!addBinding(std::move(b), line)) return false;
            }
        } else if (isOut && pixel && locationGiven) {
            if (location >= 8) return sourceFail(error, "a target above 7", line);
            blob.mTargetMask |= 1u << location;
        }
        i = end < n ? end : n - 1;
    }
    *out = std::move(blob);
    return true;
}
