/*
 * Loads a mod's mod-info.xml into a ModDescription, judges the result, and copies it into a plain
 * C record for publishing. ReadModInfo has to come first, since both validators work on the fields
 * it leaves behind, including the reason for a failed load. ValidateForThisProgram stops at the
 * first thing that keeps the mod from being applied, while Validate gathers every publishing
 * problem and also looks for files on disk. MakePublishItem duplicates the texts, so the record
 * does not depend on the ModDescription staying alive.
 */
#include "framework/ModDescription.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "data/DataManager.h"
#include "data/DataReport.h"
#include "filesystem/FileSystemService.h"

namespace {

// Compared as text, not as a number: "1.0" or "01" does not match.
const char* kModApiVersion = "1";

// The texts of a mod are shown in one-line boxes and logs: a huge value is cut, not refused.
const int kMaxModText = 4096;

// A missing value clears the field instead of keeping what was there. Reading into a used
// ModDescription therefore leaves no old text behind, and an info file without
// required_mod_api_version loses the default "1" and fails the interface check.
void TakeValue(const DMDatabase& info, const char* node, nString* field) {
    const char* value = info.GetValue("INFO", node, "value");
    if (!value) {
        field->Clear();
        return;
    }
    // Counted in bytes: a value of 4096 passes whole, one of 5000 keeps its first 4096.
    if ((int)strlen(value) > kMaxModText) {
        nString cut;
        cut.Format("%.*s", kMaxModText, value);
        *field = cut;
        return;
    }
    field->Set(value);
}

// The last part of a folder path, for log lines ("docs://Kvorn Mods/good" -> "good").
nString FolderName(const char* folder) {
    nString name(folder ? folder : "");
    // Trailing slashes go first, or the search for the last '/' would find an empty name:
    // "mods/good//" becomes "mods/good" and then "good".
    while (name.Length() > 0 && name.Get()[name.Length() - 1] == '/') {
        nString trimmed;
        trimmed.Format("%.*s", name.Length() - 1, name.Get());
        name = trimmed;
    }
    const char* slash = strrchr(name.Get(), '/');
    return nString(slash ? slash + 1 : name.Get());
}

// strdup allocates with malloc, which is what lets FreeModPublishItem use free.
char* CopyOrNull(const nString& text) { return text.IsEmpty() ? nullptr : strdup(text.Get()); }

const char* ProgramId() {
    vq_program_t* program = VQI_GetCurrentProgram();
    return program ? program->id : "";
}

}  // namespace

bool IsModVersionText(const char* text) {
    if (!text || !*text) return false;
    int dots = 0;
    for (const char* c = text; *c; ++c) {
        // "1.0.0" ends with two dots and passes, "1.0" has only one, and "1.0.0b" is refused at
        // the letter.
        if (*c == '.')
            ++dots;
        else if (*c < '0' || *c > '9')
            return false;
    }
    return dots == 2;
}

bool IsModLaunchStageAllowed(const char* stage) {
    // Absolute paths, schemes and drive letters are refused here. Backslashes are refused too,
    // because the walk below splits at '/' only and would not see "..\\x" as a parent step.
    if (!stage || !*stage || stage[0] == '/' || stage[0] == '\\' || strstr(stage, "://") || strchr(stage, ':') ||
        strchr(stage, '\\'))
        return false;
    // ".." as any path part.
    for (const char* part = stage; part;) {
        const char* end = strchr(part, '/');
        size_t len = end ? (size_t)(end - part) : strlen(part);
        // Only a whole part counts: "maps/../a.xml" is refused at its second part, while
        // "a..b.xml" passes.
        if (len == 2 && part[0] == '.' && part[1] == '.') return false;
        part = end ? end + 1 : nullptr;
    }
    size_t len = strlen(stage);
    // The length test keeps the pointer arithmetic inside the text and refuses a bare ".xml".
    // Endings are case-sensitive, so "a.XML" is refused.
    return len > 4 && (strcmp(stage + len - 4, ".xml") == 0 || strcmp(stage + len - 4, ".nut") == 0);
}

bool ModDescription::ReadModInfo(const char* folder) {
    nString base(folder ? folder : "");
    if (base.Length() > 0 && base.Get()[base.Length() - 1] == '/') {
        nString trimmed;
        trimmed.Format("%.*s", base.Length() - 1, base.Get());
        base = trimmed;
    }
    nString file;
    file.Format("%s/mod-info.xml", base.Get());
    // A database of its own, dropped at once: the next read goes to the file again. A missing or
    // broken file is reported by the load.
    DMDatabase info;
    char reports[512] = "";
    vq_data_report_collector_t collector = {reports, sizeof reports, 0, 1};
    vq_data_report_collector_t* previous = VQ_Data_SetReportCollector(&collector);
    const bool loaded = info.Load(file.Get()) != 0;
    // The collector and its buffer live on this stack frame, so the previous one must be back
    // before any return.
    VQ_Data_SetReportCollector(previous);
    info_problem.Clear();
    if (!loaded || !info.GetArray("INFO")) {
        // The reader's first line says why; a file that reads without an INFO array says that.
        std::string why = loaded || !reports[0] ? "mod-info.xml has no INFO array" : reports;
        // One line only, since ValidateForThisProgram prints it as a single entry. Without a
        // newline, find gives npos and the whole text stays.
        why = why.substr(0, why.find('\n'));
        info_problem.Set(why.c_str());
        return false;
    }
    TakeValue(info, "title", &title);
    TakeValue(info, "author", &author);
    TakeValue(info, "description", &description);
    TakeValue(info, "mod_version", &mod_version);
    TakeValue(info, "required_program_id", &required_program_id);
    TakeValue(info, "required_mod_api_version", &required_mod_api_version);
    TakeValue(info, "tags", &tags);
    // The closing slash is relied on by Validate, which appends file names directly.
    source_path.Format("%s/", base.Get());
    // Cleared before the PLAY array is looked up, so a second read cannot keep an earlier stage.
    launch_stage.Clear();
    if (info.GetArray("PLAY")) {
        const char* stage = info.GetValue("PLAY", "launch_stage", "value");
        if (stage && IsModLaunchStageAllowed(stage)) {
            launch_stage.Set(stage);
        } else if (stage && *stage) {
            nString shown;
            shown.Format("%.*s", 256, stage);
            VQ_Log(1, "Mod '%s': launch stage '%s' refused.", FolderName(base.Get()).Get(), shown.Get());
        }
    }
    // A refused or absent launch stage does not fail the read.
    return true;
}

nString ModDescription::ValidateForThisProgram() const {
    nString line;
    // Tested first because after a failed load the other fields still hold defaults or earlier
    // values, and a message about them would mislead.
    if (!info_problem.IsEmpty()) {
        line.Format("-%s\n", info_problem.Get());
        return line;
    }
    if (!(required_mod_api_version == kModApiVersion))
        line.Format("-Required_mod_api_version should be set to '%s'.\n", kModApiVersion);
    else if (!(required_program_id == ProgramId()))
        line.Format("-Required_program_id value should be set to '%s'.\n", ProgramId());
    return line;
}

nString ModDescription::Validate() const {
    nString result;
    // No check returns early: a mod with a one-letter title and no preview picture gets both
    // lines.
    if (!(required_mod_api_version == kModApiVersion))
        result.AppendFormat("-Required_mod_api_version should be set to '%s'.\n", kModApiVersion);
    if (!(required_program_id == ProgramId()))
        result.AppendFormat("-Required_program_id value should be set to '%s'.\n", ProgramId());
    if (!IsModVersionText(mod_version.Get()))
        result.Append(
            "-mod_version value should be set to three part version string (MAJOR.MINOR.PATCH) like 1.0.0.\n");
    nString file;
    file.Format("%smod-info.xml", source_path.Get());
    if (!VQ_FileSystem_FileExists(file.Get())) result.Append("-Missing /mod-info.xml file.\n");
    file.Format("%spreview.jpg", source_path.Get());
    if (!VQ_FileSystem_FileExists(file.Get())) result.Append("-Missing /preview.jpg file.\n");
    if (title.Length() < 2) result.Append("-Title needs to be at least 2 charactes.\n");
    if (description.Length() < 8) result.Append("-Description is too short. At least 8 characters required.\n");
    if (author.Length() < 2) result.Append("-Author string is too short. Need to have at least 2 characters.\n");
    // The length includes the closing slash: "a/b/" has 4 characters and fails, "a/bc/" has 5 and
    // passes.
    if (source_path.Length() <= 4) result.Append("-Source path is not valid.\n");
    return result;
}

ModPublishItem* MakePublishItem(const ModDescription& mod) {
    ModPublishItem* item = (ModPublishItem*)calloc(1, sizeof(ModPublishItem));
    if (!item) return nullptr;
    item->id = CopyOrNull(mod.id);
    // Title and description are duplicated even when empty, unlike the fields that go through
    // CopyOrNull.
    item->title = strdup(mod.title.Get());
    item->description = strdup(mod.description.Get());
    item->tags = CopyOrNull(mod.tags);
    item->folder = CopyOrNull(mod.path);
    item->info_folder = CopyOrNull(mod.source_path);
    item->visibility = mod.visibility;
    item->subscribe_after_upload = mod.subscribe_after_upload ? 1 : 0;
    item->reserved = 0;
    return item;
}

void FreeModPublishItem(ModPublishItem* item) {
    if (!item) return;
    // free accepts null, so fields left null for empty texts need no test.
    free(item->id);
    free(item->title);
    free(item->description);
    free(item->tags);
    free(item->folder);
    free(item->info_folder);
    free(item);
}
