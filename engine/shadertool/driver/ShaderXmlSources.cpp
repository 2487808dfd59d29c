// The "sources" array of a Shader XML: stages, targets, code from files or CDATA with the
// line it begins on, the conflicts between sources, and their order.
#include "shadertool/driver/ShaderXml.h"

#include <string.h>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/driver/ShaderXmlData.h"

namespace ShaderTool {

namespace {

// The unsigned parameter keeps bytes above 127, such as those of UTF-8 text, from comparing as
// negative and passing for blanks.
bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 127; }

int32_t StageFromName(const char* name) {
    if (!name) return STAGE_NONE;
    for (int32_t stage = 0; stage < STAGE_COUNT; ++stage) {
        if (strcmp(StageName(stage), name) == 0) return stage;
    }
    return STAGE_NONE;
}

// Next occurrence of a pattern at or after a place, for places that only move forward:
// each search starts where the last one ended, so a scan stays linear in the text.
class ForwardFinder {
public:
    explicit ForwardFinder(const char* pattern) : pattern_(pattern) {}
    // Places must not decrease between calls: a match already at or beyond the place is returned
    // again without a search, so an earlier place could miss a nearer one. Once a search finds
    // nothing, later calls answer null at once, because no later place could find a match either.
    const char* At(const char* place) {
        if (exhausted_) return nullptr;
        if (!found_ || found_ < place) {
            found_ = strstr(place, pattern_);
            if (!found_) exhausted_ = true;
        }
        return found_;
    }

private:
    const char* pattern_;
    const char* found_ = nullptr;
    bool exhausted_ = false;
};

// A place is inside a comment when "-->" follows it before any "<!--".
struct CommentTest {
    ForwardFinder close{"-->"};
    ForwardFinder open{"<!--"};
    // With an opening mark at offset 40 and its closing mark at 60, place 50 meets the close first
    // and is inside, while place 30 meets the open first and is outside. Both finders only move
    // forward, so one CommentTest must be asked about increasing places.
    bool Inside(const char* place) {
        const char* end = close.At(place);
        if (!end) return false;
        const char* start = open.At(place);
        return !start || end < start;
    }
};

const char* SkipSpace(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return p;
}

// At an "<array" opening: true when its id attribute is "sources".
bool IsSourcesArrayOpening(const char* p) {
    // The 6 skips the opening's own characters. The id is recognised only as the first attribute
    // and in double quotes; a text that ends early fails a comparison and gives false.
    p = SkipSpace(p + 6);
    if (strncmp(p, "id", 2) != 0) return false;
    p += 2;
    while (*p == ' ') ++p;
    if (*p != '=') return false;
    ++p;
    while (*p == ' ') ++p;
    return strncmp(p, "\"sources\"", 9) == 0;
}

// Line numbers of places met in increasing order.
struct LineCounter {
    const char* counted;
    int32_t line = 1;
    explicit LineCounter(const char* text) : counted(text) {}
    int32_t At(const char* place) {
        // Counting resumes at the last place, so all calls together make one pass over the text;
        // an earlier place would get the line already reached.
        for (; counted < place; ++counted) {
            if (*counted == '\n') ++line;
        }
        return line;
    }
};

}  // namespace

bool ShaderXml::ReadSourceStage(const EngineDMNode* node, int32_t number, int32_t* stage) {
    *stage = StageFromName(XmlData::NodeValue(node, "type"));
    if (*stage == STAGE_NONE) {
        log_->ErrorFormat("shader source %i has invalid type.", number);
        return false;
    }
    // The bit is set before the ray tracing check, so the stages mask can include a stage whose
    // source is then refused.
    description_.stages |= 1u << *stage;
    // The flag is compared with every source's stage, so it must have its final value before the
    // sources are read.
    if (rayTracingGroupSet_ != IsRayTracingStage(*stage)) {
        log_->Error(
            "'ray_tracing_group' must be set in 'info' array for ray tracing shaders, and must not be "
            "set for non ray tracing shaders.");
        return false;
    }
    return true;
}

bool ShaderXml::CheckSourceConflicts(int32_t stage, uint32_t targets) {
    // The callers add a source to these lists only after this check passes, so a source is never
    // compared with itself.
    for (int32_t i = 0; i < acceptedStages_.Count(); ++i) {
        int32_t otherStage = acceptedStages_[i];
        uint32_t otherTargets = acceptedTargets_[i];
        if (otherStage == stage) {
            if (otherTargets == TARGET_ALL) {
                // An accepted all-target source still leaves room for one of the same stage with a
                // target list; here only a second all-target source is refused.
                if (targets == TARGET_ALL) {
                    log_->ErrorFormat("multiple %s shader sources target all targets.", StageName(stage));
                    return false;
                }
            } else if ((otherTargets & targets) != 0) {
                log_->ErrorFormat("multiple %s shader sources target the same target.", StageName(stage));
                return false;
            }
        }
        // Reached for equal stages too, so a ray tracing source cannot share the file with another
        // accepted source, even one of its own stage with different targets.
        if (IsRayTracingStage(stage) || IsRayTracingStage(otherStage)) {
            log_->ErrorFormat("incompatible shader types '%s' and '%s' in the same Shader XML.", StageName(stage),
                              StageName(otherStage));
            return false;
        }
    }
    return true;
}

void ShaderXml::ScanSourceLines(const char* text) {
    sourceLines_.Clear();
    if (!text) return;
    const char* start = nullptr;
    // Shared by the array search and the node loop below, which together only move forward through
    // the text, as its finders require.
    CommentTest comments;
    for (const char* p = strstr(text, "<array"); p; p = strstr(p + 1, "<array")) {
        if (IsSourcesArrayOpening(p) && !comments.Inside(p)) {
            start = p;
            break;
        }
    }
    if (!start) return;
    const char* arrayEnd = strstr(start, "</array");
    ForwardFinder selfCloses("/>");
    ForwardFinder closes("</node");
    ForwardFinder cdatas("<![CDATA[");
    LineCounter lines(text);
    for (const char* node = strstr(start, "<node"); node && (!arrayEnd || node < arrayEnd);
         node = strstr(node + 5, "<node")) {
        // Entry i is later read for database node i, so a commented-out node must not add an
        // entry.
        if (comments.Inside(node)) continue;
        // The node ends at whichever of "/>" and "</node" comes first.
        const char* selfClose = selfCloses.At(node);
        const char* close = closes.At(node);
        const char* end = selfClose;
        if (!end || (close && close < end)) end = close;
        const char* cdata = cdatas.At(node);
        // If this node closes at offset 200 and the next CDATA opens at 260, that CDATA belongs to
        // a later node. This node then gets the placeholder 1, which keeps the following entries
        // in step with their nodes.
        if (cdata && (!end || cdata < end)) {
            sourceLines_.Add(lines.At(cdata));
        } else {
            sourceLines_.Add(1);
        }
    }
}

bool ShaderXml::ReadSourcesArray() {
    const EngineDMArray* array = Array("sources");
    if (!array) {
        log_->ErrorFormat("required array '%s' does not exist.", "sources");
        return false;
    }
    description_.sources.Clear();
    acceptedStages_.Clear();
    acceptedTargets_.Clear();
    int32_t count = XmlData::NodeCount(array);
    sourceLines_.Clear();
    if (count > 0) {
        if (memoryText_) {
            ScanSourceLines(memoryText_);
        } else {
            nString text;
            if (path_.Length() > 0 && XmlData::ReadWholeFile(path_.Get(), &text)) {
                ScanSourceLines(text.Get());
            }
        }
    }
    // Stays false after the first bad node, yet the loop goes on so that problems in later nodes
    // are logged in the same run.
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        const EngineDMNode* node = XmlData::NodeAt(array, i);
        int32_t number = i + 1;
        ShaderSource source;
        source.number = number;
        int32_t stage;
        // The stage is written even on failure, so the target and code checks below can still
        // report on this node.
        bool nodeOk = ReadSourceStage(node, number, &stage);
        source.stage = stage;
        source.targets = TargetListFromString(XmlData::NodeValue(node, "target"));
        if (source.targets == 0) {
            log_->ErrorFormat("shader source %i has invalid target(s).", number);
            nodeOk = false;
        }
        const char* file = XmlData::NodeValue(node, "file");
        const char* cdata = XmlData::NodeValue(node, "CDATA");
        if (file && cdata) {
            log_->ErrorFormat("shader source %i defines code as both file and CDATA.", number);
            nodeOk = false;
        } else if (file) {
            // The two parts are joined as they are, so any separator must already be in one of
            // them.
            source.file = directory_;
            source.file.Append(file);
            source.line = 1;
            if (!XmlData::ReadWholeFile(source.file.Get(), &source.code)) {
                log_->ErrorFormat("failed to open or read shader source file '%s'.", source.file.Get());
                nodeOk = false;
            }
        } else if (cdata) {
            source.file = path_;
            source.line = i < sourceLines_.Count() ? sourceLines_[i] : 1;
            // Drop the blank lines before the code; the first code line keeps its indentation.
            const char* first = cdata;
            while (*first && IsBlankOrControl((unsigned char)*first)) ++first;
            const char* cut = cdata;
            for (const char* p = cdata; p < first; ++p) {
                if (*p == '\n') {
                    cut = p + 1;
                    ++source.line;
                }
            }
            source.code.Set(cut);
        } else if (stage != STAGE_PIXEL) {
            log_->ErrorFormat("shader source %i does not define code.", number);
            nodeOk = false;
        }
        if (nodeOk && !CheckSourceConflicts(stage, source.targets)) nodeOk = false;
        if (!nodeOk) ok = false;
        // Once a node has failed, later valid ones are not recorded, so their conflicts with each
        // other go unreported until the earlier error is gone.
        if (nodeOk && ok) {
            acceptedStages_.Add(stage);
            acceptedTargets_.Add(source.targets);
            if (source.code.Length() > 0) description_.sources.Add(source);
        }
    }
    return ok;
}

bool ShaderXml::ReadSourcesWithoutCode() {
    const EngineDMArray* array = Array("sources");
    description_.sources.Clear();
    acceptedStages_.Clear();
    acceptedTargets_.Clear();
    if (!array) return true;
    int32_t count = XmlData::NodeCount(array);
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        const EngineDMNode* node = XmlData::NodeAt(array, i);
        int32_t number = i + 1;
        ShaderSource source;
        source.number = number;
        source.line = 0;
        int32_t stage;
        bool nodeOk = ReadSourceStage(node, number, &stage);
        source.stage = stage;
        source.targets = TargetListFromString(XmlData::NodeValue(node, "target"));
        if (source.targets == 0) {
            log_->ErrorFormat("shader source %i has invalid target(s).", number);
            nodeOk = false;
        }
        if (nodeOk && !CheckSourceConflicts(stage, source.targets)) nodeOk = false;
        if (!nodeOk) ok = false;
        if (nodeOk && ok) {
            acceptedStages_.Add(stage);
            acceptedTargets_.Add(source.targets);
            if (XmlData::NodeValue(node, "file") || XmlData::NodeValue(node, "CDATA")) {
                description_.sources.Add(source);
            }
        }
    }
    return ok;
}

void ShaderXml::SortSources() {
    // Pixel sources first, then by stage; within a stage target lists before all-target
    // sources. Insertion sort keeps equal sources in file order.
    auto key = [](const ShaderSource& source) {
        // Pixel sources get key 0 or 1 and other stages at least 2, since their group starts at 1.
        // The lower bit puts a target list ahead of an all-target source of the same stage.
        int32_t group = source.stage == STAGE_PIXEL ? 0 : 1 + source.stage;
        return group * 2 + (source.targets == TARGET_ALL ? 1 : 0);
    };
    nArray<ShaderSource>& sources = description_.sources;
    for (int32_t i = 1; i < sources.Count(); ++i) {
        ShaderSource moving = sources[i];
        int32_t movingKey = key(moving);
        int32_t j = i;
        // The strict comparison stops at an equal key, which is what keeps file order.
        while (j > 0 && key(sources[j - 1]) > movingKey) {
            sources[j] = sources[j - 1];
            --j;
        }
        sources[j] = moving;
    }
}

}  // namespace ShaderTool
