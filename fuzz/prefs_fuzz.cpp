// The preference store holds what the player has, and its file is outside input: any bytes in
// its place must open (a damaged or foreign file moved aside), never crash. A run of writes,
// reads and deletes of every value type must read back as a plain map of the same operations
// says.
//
// Built twice: prefs_fuzz runs the operations on a store in memory; prefs_file_fuzz
// (TORVEX_FUZZ_STORE_FILE) first writes the file, a two-byte length and that many bytes, opens a
// store over it and runs a few operations there. The operations are drawn by FuzzedDataProvider.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"
#include "scratch_file.h"

namespace {

using torvex::PrefEntry;
using torvex::PreferenceStore;
using Value = decltype(PrefEntry::value);
using Model = std::map<std::string, Value>;

void Check(bool ok) {
    if (!ok) std::abort();
}

// Floats compare by value: whether 0.0 keeps its sign through the store is not the player's concern.
bool Same(const Value& a, const Value& b) { return a == b; }

void CheckKey(const PreferenceStore& store, const Model& model, const std::string& key) {
    const auto it = model.find(key);
    const Value* v = it == model.end() ? nullptr : &it->second;
    Check(store.HasKey(key) == (v != nullptr));
    const auto* i = v ? std::get_if<std::int32_t>(v) : nullptr;
    const auto* f = v ? std::get_if<float>(v) : nullptr;
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    Check(store.GetInt(key) == (i ? *i : 0));
    Check(store.GetFloat(key) == (f ? *f : 0.0f));
    Check(store.GetString(key) == (s ? *s : std::string()));
    const std::optional<PrefEntry> found = store.Find(key);
    Check(found.has_value() == (v != nullptr));
    if (found) Check(found->key == key && Same(found->value, *v));
}

void CheckAll(const PreferenceStore& store, const Model& model) {
    const auto entries = store.Entries();
    Check(entries.size() == model.size());
    auto it = model.begin();
    for (const PrefEntry& e : entries) {
        Check(e.key == it->first && Same(e.value, it->second));
        ++it;
    }
}

// `mustStore`: every write of a finite value succeeds (a store of our own making). A file's own
// table may refuse a write (its CHECK is not ours): then the write must report it and leave the
// value it had.
void Run(PreferenceStore& store, Model& model, FuzzedDataProvider& in, int ops, bool mustStore) {
    auto wrote = [&](bool stored, bool valid) {
        Check(!stored || valid);
        if (mustStore) Check(stored == valid);
        return stored;
    };
    for (int op = 0; op < ops && in.remaining_bytes() > 0; ++op) {
        const std::string key = in.ConsumeRandomLengthString(24);
        switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0: {
            const auto v = in.ConsumeIntegral<std::int32_t>();
            if (wrote(store.SetInt(key, v), true)) model[key] = v;
            break;
        }
        case 1: {
            float v;
            const uint32_t bits = in.ConsumeIntegral<uint32_t>();
            std::memcpy(&v, &bits, sizeof v);
            if (wrote(store.SetFloat(key, v), std::isfinite(v))) model[key] = v;
            break;
        }
        case 2: {
            const std::string v = in.ConsumeRandomLengthString(64);
            if (wrote(store.SetString(key, v), true)) model[key] = v;
            break;
        }
        case 3:
            if (wrote(store.DeleteKey(key), true)) model.erase(key);
            break;
        case 4:
            if (in.ConsumeIntegralInRange(0, 7) == 0 && wrote(store.DeleteAll(), true)) model.clear();
            break;
        case 5: CheckAll(store, model); break;
        default: break;
        }
        CheckKey(store, model, key);
    }
    CheckAll(store, model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    torvex::LogCapture quiet;  // lines about moved-aside files are expected; keep them in memory
#ifndef TORVEX_FUZZ_STORE_FILE
    FuzzedDataProvider in(data, size);
    PreferenceStore store = PreferenceStore::InMemory();
    Model model;
    Run(store, model, in, 16, true);
#else
    const size_t length = size >= 2 ? std::min<size_t>(data[0] | (data[1] << 8), size - 2) : 0;
    const size_t at = std::min<size_t>(2, size) + length;
    const std::string path = (torvex::fuzz::ScratchDir() / "prefs.db").string();
    torvex::fuzz::WriteScratch(path, data + std::min<size_t>(2, size), length);
    {
        torvex::Result<PreferenceStore> store = PreferenceStore::Open(path);
        if (!store) {  // a file of any bytes in a writable folder is used or moved aside
            std::fprintf(stderr, "%s\n", store.error().c_str());
            std::abort();
        }
        Model model;
        for (PrefEntry& e : store->Entries()) model.emplace(e.key, e.value);
        FuzzedDataProvider in(data + at, size - at);
        Run(*store, model, in, 8, false);  // each write is a commit to the file: the values are prefs_fuzz's to explore
    }
    torvex::fuzz::ClearScratch();
#endif
    return 0;
}
