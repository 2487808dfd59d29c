// Fuzz target for the key-value text forms: the store's string form, POSITION and PATH. Whatever
// is read, what is then written must read back to the same text, and a STRING value must survive
// the string form unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

namespace {

// The reader takes fields of up to 2047 characters; longer ones are reported as broken.
const size_t kFieldLimit = 2047;

bool FitsTheReader(const KeyValueStore& store) {
    for (int i = 0; i < store.GetCount(); ++i) {
        if ((size_t)store.GetAt(i)->ToString().Length() > kFieldLimit) return false;
    }
    return true;
}

void Check(bool ok) {
    if (!ok) abort();
}

void StoreForm(const std::string& text) {
    KeyValueStore store;
    store.ReadFromString(text.c_str());
    if (!FitsTheReader(store)) return;
    nString written = store.WriteToString();
    KeyValueStore back;
    back.ReadFromString(written.Get());
    Check(back.GetCount() == store.GetCount());
    Check(strcmp(back.WriteToString().Get(), written.Get()) == 0);
}

void StringValue(std::string text) {
    if (text.size() > kFieldLimit) text.resize(kFieldLimit);
    KeyValueStore store;
    store.SetString("s", text.c_str());
    store.SetInteger("n", 1);
    KeyValueStore back;
    back.ReadFromString(store.WriteToString().Get());
    Check(back.GetCount() == 2);
    Check(strcmp(back.GetString("s", ""), text.c_str()) == 0);
}

void ValueForm(int type, const std::string& text) {
    KeyValue* value = KeyValue::Create(type, "v");
    value->FromString(text.c_str());
    nString written = value->ToString();
    KeyValue* back = KeyValue::Create(type, "v");
    back->FromString(written.Get());
    Check(strcmp(back->ToString().Get(), written.Get()) == 0);
    delete back;
    delete value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The text stops at the first NUL, as every caller's text does.
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    text = text.c_str();
    switch (data[0] % 4) {
        case 0:
            StoreForm(text);
            break;
        case 1:
            StringValue(text);
            break;
        case 2:
            ValueForm(KEY_VALUE_POSITION, text);
            break;
        default:
            ValueForm(KEY_VALUE_PATH, text);
            break;
    }
    return 0;
}
