/*
 * Tests the MediaInfo result type and the PatternSearch helper without running a parser. MediaInfo
 * is checked for its empty default, for its user data list of buffer and segment-index pairs, and
 * for copying from an H264Info, where segment pointers are copied and XMemory buffers are shared
 * through XIRef. PatternSearch is checked as a forward search whose find returns the position just
 * past each match and moves there, or returns nullptr and stays put.
 */
#include <MetaScope/MediaInfo.h>
#include <MetaScope/PatternSearch.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace MEDIA_PARSER;
using Bedrock::XIRef;
using Bedrock::XMemory;

namespace
{

// Returns a new XMemory holding the characters of text, without the terminating zero, written into
// the space Extend adds.
XIRef<XMemory> Block(const char* text)
{
    XIRef<XMemory> block(new XMemory(16));
    std::memcpy(&block->Extend(static_cast<unsigned int>(std::strlen(text))), text, std::strlen(text));
    return block;
}

} // namespace

TEST(MediaInfoTest, DefaultDescribesNothing)
{
    MediaInfo info;
    EXPECT_FALSE(info.HasStreamInfo());
    EXPECT_EQ(info.GetFrameType(), FRAME_TYPE_NONE);
    EXPECT_EQ(info.GetFrameWidth(), 0u);
    EXPECT_EQ(info.GetFrameHeight(), 0u);
    EXPECT_EQ(info.GetFrameRate(), 0.0);
    EXPECT_EQ(info.GetBitRate(), 0u);
    EXPECT_EQ(info.GetMediaType(), MEDIA_TYPE_NONE);
    EXPECT_EQ(info.GetChromaFormat(), CHROMA_FORMAT_UNSPECIFIED);
    EXPECT_FALSE(info.ContainsKeyFrame());
    EXPECT_TRUE(info.GetNALUnits().empty());
    EXPECT_FALSE(info.HasUserData());
    EXPECT_TRUE(info.GetUserData().empty());
    EXPECT_TRUE(info.GetSDPCodecData().empty());
}

TEST(MediaInfoTest, UserDataListKeepsEntriesAndIndices)
{
    MediaInfo info;
    XIRef<XMemory> first = Block("one");
    // The index is stored as given, even though this info has no segments.
    info.AddUserData(UserDataEntry(first, 3));
    ASSERT_TRUE(info.HasUserData());
    ASSERT_EQ(info.GetUserData().size(), 1u);
    EXPECT_EQ(info.GetUserData()[0].first.Get(), first.Get());
    EXPECT_EQ(info.GetUserData()[0].second, 3u);

    info.AddUserData(UserDataEntry(Block("two"), 5));
    EXPECT_EQ(info.GetUserData()[1].second, 5u);

    // Setting an empty list removes every entry, so HasUserData turns false.
    info.SetUserData({});
    EXPECT_FALSE(info.HasUserData());
}

TEST(MediaInfoTest, AssigningAReaderResultCopiesTheDescriptionAndSharesBuffers)
{
    static const unsigned char frame[] = {0x00, 0x00, 0x01, 0x65, 0x88};
    H264Info source;
    source.SetStreamInfo(true);
    source.SetFrameType(FRAME_TYPE_SPS);
    source.SetFrameWidth(1920);
    source.SetFrameHeight(1080);
    source.SetFrameRate(29.97);
    source.SetBitRate(2000000);
    source.SetMediaType(MEDIA_TYPE_H264);
    source.SetChromaFormat(CHROMA_FORMAT_YUV420);
    source.SetContainsKeyFrame(true);
    // NALUnit fields are data, length and type in that order, as the checks below confirm.
    source.SetNALUnits({NALUnit{frame + 3, 2, 5}});
    XIRef<XMemory> block = Block("payload");
    source.AddUserData(UserDataEntry(block, 0));
    source.SetSDPCodecData("sprop-parameter-sets=Z0,aA");

    MediaInfo target;
    // Assigning an H264Info to a MediaInfo copies only its MediaInfo part.
    target = source;
    const MediaInfo copied(source);
    for (const MediaInfo* info : {static_cast<const MediaInfo*>(&target), &copied})
    {
        EXPECT_TRUE(info->HasStreamInfo());
        EXPECT_EQ(info->GetFrameType(), FRAME_TYPE_SPS);
        EXPECT_EQ(info->GetFrameWidth(), 1920u);
        EXPECT_EQ(info->GetFrameHeight(), 1080u);
        EXPECT_EQ(info->GetFrameRate(), 29.97);
        EXPECT_EQ(info->GetBitRate(), 2000000u);
        EXPECT_EQ(info->GetMediaType(), MEDIA_TYPE_H264);
        EXPECT_EQ(info->GetChromaFormat(), CHROMA_FORMAT_YUV420);
        EXPECT_TRUE(info->ContainsKeyFrame());
        ASSERT_EQ(info->GetNALUnits().size(), 1u);
        EXPECT_EQ(info->GetNALUnits()[0].data, frame + 3) << "the pointer is copied, not the bytes";
        EXPECT_EQ(info->GetNALUnits()[0].length, 2u);
        EXPECT_EQ(info->GetNALUnits()[0].type, 5u);
        ASSERT_EQ(info->GetUserData().size(), 1u);
        EXPECT_EQ(info->GetUserData()[0].first.Get(), block.Get()) << "the buffer is shared, not duplicated";
        EXPECT_EQ(info->GetSDPCodecData(), "sprop-parameter-sets=Z0,aA");
    }
    // Four holders: block itself, the entry in source, and one entry each in target and copied.
    EXPECT_EQ(block->GetReferenceCount(), 4);
}

TEST(MPEG4InfoTest, ProfileAndLevelDefaultsToZero)
{
    // A fresh MPEG4Info has profile and level 0 and no media type.
    MPEG4Info info;
    EXPECT_EQ(info.GetProfileAndLevel(), 0u);
    EXPECT_EQ(info.GetMediaType(), MEDIA_TYPE_NONE);
}

TEST(PatternSearchTest, FindsForwardAndMovesPastEachMatch)
{
    static const unsigned char code[] = {0x00, 0x00, 0x01};
    static const unsigned char range[] = {0x00, 0x00, 0x00, 0x01, 0x67, 0x00, 0x00, 0x01, 0x68};
    PatternSearch search(range, sizeof range);
    // The first match covers bytes 1 to 3, so find returns range + 4, just past it, and moves the
    // position there; the next match, at 5 to 7, gives range + 8.
    EXPECT_EQ(search.find(code, 3), range + 4);
    EXPECT_EQ(search.GetPosition(), 4u);
    EXPECT_EQ(search.find(code, 3), range + 8);
    EXPECT_EQ(search.GetPosition(), 8u);
    EXPECT_EQ(search.find(code, 3), nullptr);
    EXPECT_EQ(search.GetPosition(), 8u) << "a miss leaves the position";
    EXPECT_EQ(search.end(), range + sizeof range);
}

TEST(PatternSearchTest, MatchAtTheEndOfTheRange)
{
    static const unsigned char code[] = {0x00, 0x00, 0x01};
    static const unsigned char exact[] = {0x00, 0x00, 0x01};
    PatternSearch search(exact, sizeof exact);
    // A match ending on the last byte returns end() itself rather than nullptr, and a further find
    // then misses.
    EXPECT_EQ(search.find(code, 3), search.end());
    EXPECT_EQ(search.GetPosition(), 3u);
    EXPECT_EQ(search.find(code, 3), nullptr);

    // A range shorter than the pattern never matches and keeps position 0.
    PatternSearch tooShort(exact, 2);
    EXPECT_EQ(tooShort.find(code, 3), nullptr);
    EXPECT_EQ(tooShort.GetPosition(), 0u);

    // A partial pattern at the very end is no match and is never read past.
    static const unsigned char partial[] = {0x05, 0x00, 0x00};
    PatternSearch tail(partial, sizeof partial);
    EXPECT_EQ(tail.find(code, 3), nullptr);

    PatternSearch empty(nullptr, 0);
    EXPECT_EQ(empty.find(code, 3), nullptr);
}

TEST(PatternSearchTest, OverlappingCandidatesAreAllTried)
{
    // The first byte of the pattern repeats: a failed candidate must not skip the next one.
    static const unsigned char pattern[] = {0xAA, 0xAA, 0xAB};
    static const unsigned char range[] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAB, 0x01};
    PatternSearch search(range, sizeof range);
    // Candidates at 0 and 1 fail on their third byte; the one at 2 matches bytes 2 to 4, so find
    // returns range + 5.
    EXPECT_EQ(search.find(pattern, 3), range + 5);
    EXPECT_EQ(search.GetPosition(), 5u);
}
