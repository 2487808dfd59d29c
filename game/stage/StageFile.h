#pragma once
// The stage file: the XML text a stage is saved as, the reader that builds a stage from a parsed
// file (also pasting one stage into another through an import transform) and the writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Stage;
class StageObject;
class DMDatabase;
class DMNode;
struct TextBuffer;

class StageDefinition {
public:
    explicit StageDefinition(Stage* stage) : stage_(stage) {}

    // False (with a report and an empty 8 x 8 stage) for a missing file or one without a usable "info".
    bool Load(const char* path);
    bool ReadDatabase(const DMDatabase* database);
    bool ReadObjects(const DMDatabase* database, int aroundCorner, float x0, float y0, float angle);
    bool LoadFromText(const char* text, size_t length);
    // The file text, owned by the caller (delete); never null. expected_length sizes the first buffer.
    TextBuffer* BuildXml(int32_t expected_length = 0) const;
    // The old file stays whole unless the new one was written completely.
    bool SaveXml(const char* path) const;

    // Side of a stage the "info" array asks for: 16 when absent, 0 when unusable.
    static int ReadSide(const DMDatabase* database, const char* nodeId);
    // Whether a parsed file can be read whole: it has an "info" array, its sides are within
    // 1..1024 and no kind holds more objects than its pool. False with the reason in words
    // ("it holds 100000 actors; at most 12288 fit") otherwise; a null database did not parse.
    static bool Check(const DMDatabase* database, std::string* reason);
    // Check for a file: found, parsed (a file cut short does not parse) and usable. A ".nut"
    // stage is a script: found is all that can be told before it runs.
    static bool CheckFile(const char* path, std::string* reason);

private:
    // The file being loaded: the stage carries its name while the listener reads the file's
    // extras (its mission texts depend on which stage it is).
    const char* loading_path_ = nullptr;
    struct Transform {
        float c, s, tx, ty;
        void Map(float& x, float& y) const {
            float nx = c * x - s * y + tx;
            y = s * x + c * y + ty;
            x = nx;
        }
        float Turn() const;
    };
    void Track(StageObject* object, const DMNode* node) { pairs_.push_back(std::make_pair(object, node)); }
    void ReadCells(const DMDatabase* database, const Transform& f);
    void ReadMarkers(const DMDatabase* database, const Transform& f);
    void ReadSoundSources(const DMDatabase* database, const Transform& f);
    void ReadLights(const DMDatabase* database, const Transform& f);
    void ReadDecals(const DMDatabase* database, const Transform& f);
    void ReadEmitters(const DMDatabase* database, const Transform& f);
    void ReadSurfaces(const DMDatabase* database, const Transform& f);
    void ReadCameras(const DMDatabase* database, const Transform& f);
    bool ReadActors(const DMDatabase* database, const Transform& f);
    void LinkObjects();
    void StartSurfaceScripts();
    void FinalizeActors();

    Stage* stage_;
    std::vector<std::pair<StageObject*, const DMNode*>> pairs_;
};
