// fuzz-libs: pardolin_oxheader
// The column header's stored readers: the sections' "Data" (first byte even) and the image list's
// "Bitmap" (first byte odd). Bad input may only raise the read error; whatever loads must write,
// load again and write the same bytes.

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

template <class T> void CheckRoundTrip(const T& Loaded)
{
    const std::string First = Write(Loaded);
    T Again;
    if (!Read(Again, First.data(), First.size()) || Write(Again) != First)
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
            CheckRoundTrip(Sections);
    } else {
        TOxImageList Images;
        if (Read(Images, Data + 1, Size - 1))
            CheckRoundTrip(Images);
    }
    return 0;
}
