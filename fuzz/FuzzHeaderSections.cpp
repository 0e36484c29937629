// fuzz-libs: pardolin_oxheader
// The column header's stored readers: the sections' "Data" (first byte even) and the image list's
// "Bitmap" (first byte odd). Bad input may only raise the read error; whatever loads must write
// and load again (CheckRoundTrip).

#include "controls/OxHeader.h"
#include "controls/OxImgLst.h"
#include "platform/core/Exception.h"
#include "platform/core/MemoryStream.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

template <class T> std::string Write(const T& Object)
{
    TMemoryStream S;
    Object.WriteData(S);
    return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

template <class T> bool Read(T& Object, const void* Data, std::size_t Size)
{
    TMemoryStream S;
    if (Size > 0)
        S.WriteBuffer(Data, static_cast<std::int32_t>(Size));
    S.SetPosition(0);
    try {
        Object.ReadData(S);
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

// What was written loads again to the same count, and the written form is a fixed point: written
// after loading, it comes back byte for byte. Sections come back at the first writing; an image
// list may change once, since an image cut to the list's size can lose its transparent corner.
template <class T> void CheckRoundTrip(const T& Loaded, bool FirstIsFixed)
{
    const std::string First = Write(Loaded);
    T Again;
    if (!Read(Again, First.data(), First.size()) || Again.Count() != Loaded.Count())
        std::abort();
    const std::string Second = Write(Again);
    if (FirstIsFixed && Second != First)
        std::abort();
    T Third;
    if (!Read(Third, Second.data(), Second.size()) || Write(Third) != Second)
        std::abort();
}

struct TSections : TOxHeaderSections
{
    TSections() : TOxHeaderSections(nullptr) {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication App(*Argc, *Argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 1 || Size > 1 << 16)
        return 0;
    if ((Data[0] & 1) == 0) {
        TSections Sections;
        if (Read(Sections, Data + 1, Size - 1))
            CheckRoundTrip(Sections, true);
    } else {
        TOxImageList Images;
        if (Read(Images, Data + 1, Size - 1))
            CheckRoundTrip(Images, false);
    }
    return 0;
}
