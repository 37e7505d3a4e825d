// SPDX-License-Identifier: MIT
// Any bytes as the settings store file: loading must keep what it can read and never crash;
// what it loaded must survive a save and a second load unchanged, and the file form must be
// stable (reading what we write gives what we wrote).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "core/settings/RegistryKey.h"
#include "core/settings/Settings.h"
#include "tests/fuzz/FuzzSeam.h"

namespace {

bool SameDocument(const qp::RegistryDocument& a, const qp::RegistryDocument& b) {
    if (a.sections.size() != b.sections.size()) return false;
    for (std::size_t s = 0; s < a.sections.size(); ++s) {
        const auto& x = a.sections[s];
        const auto& y = b.sections[s];
        if (x.key != y.key || x.values.size() != y.values.size()) return false;
        for (std::size_t i = 0; i < x.values.size(); ++i)
            if (x.values[i].name != y.values[i].name || x.values[i].type != y.values[i].type ||
                x.values[i].data != y.values[i].data)
                return false;
    }
    return true;
}

template <std::size_t N>
bool Terminated(const qp::FixedText<N>& t) {
    return t.buf[N - 1] == '\0';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qp::fuzz::InitTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qp;
    static const std::string store = [] {
        const std::string config = fuzz::WorkFolder() + "/config";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::mkdir(config.c_str(), 0700);
        ::mkdir((config + "/Nookware").c_str(), 0700);
        return CRegistryKey::StorePath();
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteBytes(store, data, size);

    const RegistryDocument doc = ParseRegistryFile(bytes);
    if (!SameDocument(doc, ParseRegistryFile(FormatRegistryFile(doc)))) __builtin_trap();

    CRegistryKey key;
    Settings loaded;
    SetInitialValues(loaded, "/fuzz");
    const bool hadSettings = LoadSettings(loaded, key);
    int x = kDefaultCoordinate, y = kDefaultCoordinate;
    LoadWindowCoordinates(x, y, key);
    if (!Terminated(loaded.CurrentSkinName) || !Terminated(loaded.SignaturePersonal1) ||
        !Terminated(loaded.SignatureDumpFilename) || !Terminated(loaded.SignaturePersonal2))
        __builtin_trap();

    // A write through the key merges into the file as it is: the document read from the
    // input, with just that value put into the settings key.
    if (key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) != kStoreOk) __builtin_trap();
    const std::uint32_t marker = static_cast<std::uint32_t>(size) * 2654435761u;
    key.WriteDword("CoordMainX", marker);
    if (key.Close() != kStoreOk) __builtin_trap();
    RegistryDocument merged = doc;
    merged.Get("HKEY_CURRENT_USER\\" + std::string(kSettingsSubkey))
        .Set(RegistryValue{"CoordMainX",
                           kRegDword,
                           {static_cast<char>(marker), static_cast<char>(marker >> 8),
                            static_cast<char>(marker >> 16), static_cast<char>(marker >> 24)}});
    const auto rewritten = fs::ReadFile(store);
    if (!rewritten || !SameDocument(merged, ParseRegistryFile(*rewritten))) __builtin_trap();

    // What was loaded survives a save and a second load. When the input held no settings
    // (no FontStructure: a first run) the record is the initial one, and saving it would
    // only repeat the same work for every such input.
    if (!hadSettings) return 0;
    if (!SaveWindowCoordinates(x, y, loaded, key)) __builtin_trap();
    Settings again;
    SetInitialValues(again, "/elsewhere");
    if (!LoadSettings(again, key) || !(again == loaded)) __builtin_trap();
    int x2 = 0, y2 = 0;
    if (!LoadWindowCoordinates(x2, y2, key) || x2 != x || y2 != y) __builtin_trap();
    return 0;
}
