// Arbitrary bytes as a motion payload and as a drawing payload. Both decoders must stay
// inside the bytes they are given (the sanitizers see any read past them) and report
// only what those bytes can hold; anything else aborts the run.
#include <MetaScope/DrawingData.h>
#include <MetaScope/MetaScopeException.h>
#include <MetaScope/MotionData.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using MetaScope::_POINT;
using MetaScope::DrawingData;
using MetaScope::DrawingPrimitive;
using MetaScope::MotionData;

namespace
{

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzMotion(const unsigned char* data, unsigned int size)
{
    MotionData motion;
    try
    {
        motion.SetData(data, size);
    }
    catch (const MetaScope::MetaScopeException&)
    {
        Require(motion.Bitmask() == nullptr && motion.BitmaskLength() == 0 && motion.Rows() == 0);
        return;
    }
    const unsigned int cells = static_cast<unsigned int>(motion.Columns() * motion.Rows());
    Require(motion.BitmaskLength() == (cells + 7) / 8 && motion.BitmaskLength() + 2 == size);
    Require(std::memcmp(motion.Bitmask(), data + 2, motion.BitmaskLength()) == 0);
    unsigned int set = 0;
    for (int r = 0; r < motion.Rows(); ++r)
        for (int c = 0; c < motion.Columns(); ++c)
            set += motion.IsCellSet(c, r) ? 1 : 0;
    Require(set <= cells);
}

// Reads every field, so that anything a primitive holds is touched.
void Inspect(const DrawingPrimitive& p)
{
    Require(p.GetPrimitiveType() >= DrawingPrimitive::RESERVED_0 &&
            p.GetPrimitiveType() <= DrawingPrimitive::RESERVED_9);
    Require(p.GetPointCount() <= 255 && p.GetText().size() <= 255);
    Require(p.GetObjectType() <= DrawingPrimitive::OBJECT_TYPE_3 && p.GetDirection() <= DrawingPrimitive::NO_DIRECTION);
    for (unsigned int i = 0; i < p.GetPointCount(); ++i)
        (void)p.GetPoint(static_cast<int>(i));
    if (p.GetPrimitiveType() == DrawingPrimitive::ARROW)
    {
        _POINT tip{}, left{}, right{}, start{}, end{};
        p.GetArrowHead(tip, left, right);
        p.GetArrowTail(start, end);
        Require(p.GetPointCount() > 0 && end == p.GetPoint(0));
    }
    (void)p.GetDrawColor();
    (void)p.GetFillColor();
    (void)p.GetObjectId();
}

void FuzzDrawing(const unsigned char* data, unsigned int size)
{
    // The walk: a primitive takes at least four bytes, so it ends after size / 4 of them.
    DrawingData drawing;
    drawing.SetData(data, size);
    unsigned int count = 0;
    while (Bedrock::XRef<DrawingPrimitive> p = drawing.GetNextPrimitive())
    {
        Inspect(*p);
        Require(++count <= size / 4);
    }
    Require(!drawing.GetNextPrimitive());

    // Parse from the first start offsets of the caller's own bytes (the walk covers the
    // rest) and from a few past the end.
    const unsigned int firstStarts = size < 256 ? size : 256;
    for (unsigned int start = 0; start < size + 8; start = start + 1 == firstStarts ? size : start + 1)
    {
        unsigned int position = start;
        Bedrock::XRef<DrawingPrimitive> p = DrawingPrimitive::Parse(data, &position, size);
        if (p)
            Require(position >= start + 4 && position <= size);
        else
            Require(position == start);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    const auto length = static_cast<unsigned int>(size);
    FuzzMotion(data, length);
    FuzzDrawing(data, length);
    return 0;
}
