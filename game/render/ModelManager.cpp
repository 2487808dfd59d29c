// The model manager: models shared by name and counted, loaded from their files on first use,
// and the order in which a model's two file forms are tried.
#include <cstring>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "render/CombinedModel.h"
#include "render/Model.h"

namespace {

const char kUnknownFormat[] = "Unknown model file format '%s'.";

bool ContainersDisabled() { return VQ_HasFeature("DISABLE_MODEL_CONTAINERS"); }

bool WritesContainers() { return VQ_IsDeveloperModeEnabled() && !ContainersDisabled(); }

}  // namespace

nString ModelFileBeside(const char* xmlName, const char* fileName) {
    nString path("res://");
    vq_string_list_t* found = xmlName ? VQ_FileSystem_FindFileInstances(xmlName) : nullptr;
    if (found && found->count > 0 && found->items[0]) {
        const char* instance = found->items[0];
        size_t n = strlen(instance), tail = strlen(xmlName);
        if (n >= tail && strcmp(instance + n - tail, xmlName) == 0) {
            char buffer[1024];
            size_t keep = n - tail < sizeof buffer - 1 ? n - tail : sizeof buffer - 1;
            memcpy(buffer, instance, keep);
            buffer[keep] = 0;
            path.Set(buffer);
        }
    }
    if (found) VQ_FreeStringList(found);
    path.Append(fileName);
    return path;
}

namespace {

// Where developer mode keeps the container of an XML model that cannot have one beside it
// (res:// is read-only): in the user cache, named by the XML's path and bytes, so an edited file
// gets a container of its own. Empty when the XML cannot be read.
nString CachedContainer(const char* xmlName) {
    vq_file_t* file = VQ_FileSystem_OpenFile(xmlName, "rb");
    if (!file) return nString();
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    auto mix = [&h](const unsigned char* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    mix((const unsigned char*)xmlName, strlen(xmlName));
    unsigned char buffer[65536];
    uint32_t n;
    while ((n = VQ_FileSystem_ReadFile(buffer, sizeof buffer, file)) > 0) mix(buffer, n);
    VQ_FileSystem_CloseFile(file);
    nString path;
    path.Format("cache://model-%016llx.model", (unsigned long long)h);
    return path;
}

// Developer mode keeps a container beside the XML file it was made from, or, where that folder
// cannot be written, in the user cache; true when it went beside the XML.
bool WriteContainer(const Model* model, const char* xmlName, const char* containerName) {
    nString path = ModelFileBeside(xmlName, containerName);
    if (model->BuildContainer(path.Get())) return true;
    nString cached = CachedContainer(xmlName);
    if (cached.IsEmpty() || !model->BuildContainer(cached.Get()))
        VQ_Log(1, "Model container '%s' could not be written, nor kept in the user cache.", path.Get());
    return false;
}

// The container developer mode made from the XML file before, read instead of the XML.
bool LoadCachedContainer(Model* model, const char* xmlName) {
    nString cached = CachedContainer(xmlName);
    if (cached.IsEmpty() || !VQ_FileSystem_FileExists(cached.Get())) return false;
    if (model->LoadFromContainer(cached.Get())) return true;
    model->FreeData();
    return false;
}

}  // namespace

bool Model::Load(const char* requested) {
    const char* dot = requested ? strrchr(requested, '.') : nullptr;
    if (!dot || strchr(dot, '/')) {
        VQ_Popup(1, kUnknownFormat, requested ? requested : "");
        return false;
    }
    const char* extension = dot + 1;
    if (strcmp(extension, "model") == 0) {
        if (LoadFromContainer(requested)) return true;
        // A container that failed part-way may have left materials or surfaces behind.
        FreeData();
        nString base(requested);
        base.Replace(".container", "");
        base.Replace(".model", "");
        base.Append(".xml");
        if (!VQ_FileSystem_FileExists(base.Get())) return false;
        if (WritesContainers() && LoadCachedContainer(this, base.Get())) return true;
        bool ok = LoadFromDatabase(base.Get());
        if (ok && WritesContainers()) WriteContainer(this, base.Get(), requested);
        return ok;
    }
    if (strcmp(extension, "xml") == 0) {
        nString container(requested);
        container.Replace(".xml", ".model");
        if (!ContainersDisabled()) {
            if (LoadFromContainer(container.Get())) return true;
            FreeData();
        }
        if (WritesContainers() && LoadCachedContainer(this, requested)) return true;
        bool ok = LoadFromDatabase(requested);
        // Loads a container written beside the XML as a model of its own; the reference taken here
        // is kept. One kept in the cache is not: its name would read the XML once more.
        if (ok && WritesContainers() && WriteContainer(this, requested, container.Get()))
            ModelManager::GetModel(ModelManager::Get(), container.Get());
        return ok;
    }
    VQ_Popup(1, kUnknownFormat, requested);
    return false;
}

// ---- the manager ----

ModelManager* ModelManager::Get() {
    static ModelManager manager;
    return &manager;
}

// The named mutex is looked up on every use: the engine's registry hands back the same one, and no
// copy of it is shared between threads here.
void ModelManager::Lock() { VQ_Threading_LockMutex(VQ_Threading_CreateMutex("MODELMAN")); }

void ModelManager::Unlock() { VQ_Threading_UnlockMutex(VQ_Threading_CreateMutex("MODELMAN")); }

Model* ModelManager::FindLocked(const char* name) {
    if (!built_ins_) RegisterBuiltIns();
    if (!name) return nullptr;
    for (Model* model : models_) {
        if (!model->name.IsEmpty() && model->name == name) return model;
    }
    return nullptr;
}

void ModelManager::WaitWhileLoading(Model* model) {
    const uint32_t me = VQ_Threading_GetCurrentThreadId();
    while (model->loading && model->loader_thread != me) {
        Unlock();
        VQ_Threading_Sleep(1);
        Lock();
    }
}

void ModelManager::LoadEntry(Model* model, const char* name) {
    model->Load(name);
    Lock();
    model->loading = false;
    Unlock();
}

Model* ModelManager::GetModel(ModelManager* manager, const char* name) {
    if (!manager) return nullptr;
    manager->Lock();
    Model* model = manager->FindLocked(name);
    if (model) {
        manager->WaitWhileLoading(model);
        if (model->reference_count >= 2048)
            VQ_Popup(1, "Reference count for model '%s' is suspiciously high.", model->name.Get());
        bool load = ++model->reference_count == 1 && !model->built_in;
        if (load) {
            model->loading = true;
            model->loader_thread = VQ_Threading_GetCurrentThreadId();
        }
        manager->Unlock();
        if (load) manager->LoadEntry(model, name);
        return model;
    }
    model = new Model();
    model->name = name;
    model->reference_count = 1;
    model->loading = true;
    model->loader_thread = VQ_Threading_GetCurrentThreadId();
    manager->models_.push_back(model);
    manager->Unlock();
    manager->LoadEntry(model, name);
    return model;
}

void ModelManager::ReleaseModel(ModelManager* manager, Model* model) {
    if (!manager || !model) return;
    manager->Lock();
    manager->WaitWhileLoading(model);
    if (model->reference_count < 1) {
        VQ_Popup(1, "ModelManager::ReleaseModel '%s' trying to release model with reference count %d.",
                 model->name.Get(), model->reference_count);
    } else if (--model->reference_count == 0 && !model->built_in) {
        model->FreeData();
    }
    manager->Unlock();
}

void ModelManager::ReloadModel(ModelManager* manager, Model* model) {
    if (!manager || !model || model->built_in) return;
    manager->Lock();
    manager->WaitWhileLoading(model);
    nString name = model->name;
    model->FreeData();
    model->loading = true;
    model->loader_thread = VQ_Threading_GetCurrentThreadId();
    manager->Unlock();
    nString xml(name), container(name);
    xml.Replace(".model", ".xml");
    container.Replace(".xml", ".model");
    if (VQ_FileSystem_FileExists(xml.Get()) || VQ_FileSystem_FileExists(container.Get())) model->Load(name.Get());
    manager->Lock();
    model->loading = false;
    manager->Unlock();
    // Merged copies of the old data would be drawn (and copied with the old layout) otherwise.
    CombinedModel::MarkModelReloaded(model);
}

void ModelManager::Shutdown() {
    Lock();
    for (Model* model : models_) model->FreeData();
    for (Model* model : models_) delete model;
    models_.clear();
    built_ins_ = false;
    Unlock();
}

bool ModelManager::RegisterModel(Model* model) {
    if (!model || model->name.IsEmpty()) return false;
    Lock();
    bool taken = FindLocked(model->name.Get()) != nullptr;
    if (taken) {
        VQ_Log(1, "Model '%s' is registered already.", model->name.Get());
    } else {
        model->built_in = true;
        models_.push_back(model);
    }
    Unlock();
    return !taken;
}

Model* ModelManager::FindModel(const char* name) {
    Lock();
    Model* model = FindLocked(name);
    Unlock();
    return model;
}

std::vector<Model*> ModelManager::Models() {
    Lock();
    std::vector<Model*> models = models_;
    Unlock();
    return models;
}

int ModelManager::Count() {
    Lock();
    int n = (int)models_.size();
    Unlock();
    return n;
}
