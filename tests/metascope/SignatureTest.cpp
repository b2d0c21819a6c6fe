/*
 * Checks frame signature verification end to end. FrameWriter builds H.264 and MPEG-4 frames that
 * carry a timestamp section, a motion section and, when given a key, an RSA signature under a
 * named digest. MetaDataParser then parses these frames and checks the signature against Base64
 * modulus and exponent strings. The tests vary the digest, the key, the key encoding and single
 * bytes of the frame to show which bytes the signature covers. Two further groups check that
 * copying a Digest carries its running state, and that XCleanerGuard runs its cleanup once and
 * logs failures instead of propagating them.
 */
#include <Bedrock/XGuard.h>
#include <MetaScope/MetaDataParser.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Digest.h"
#include "FrameWriter.h"
#include "LogCapture.h"
#include "RsaKey.h"
#include "TestData.h"
#include "TestFrames.h"

using namespace MetaScope;
using FrameWriter::Append;
using FrameWriter::Bytes;
using FrameWriter::Mpeg4SignedFrom;
using FrameWriter::RsaKey;

namespace
{

// Every frame built below carries these two sections, so the signed metadata is the same across
// tests.
const std::vector<FrameWriter::Section> kSections = {
    {FrameWriter::kTimestampSection, FrameWriter::TimestampPayload(1700000000, 5, 0, 60)},
    {FrameWriter::kMotionSection, FrameWriter::MotionPayload(4, 2, {true, true, false, false, true})},
};

// Each name is passed to the frame builder, which writes it into the security text that the parser
// reads back; CRC32 is tested alongside the cryptographic digests.
const char* const kHashNames[] = {"MD5", "SHA1", "RMD160", "SHA256", "CRC32"};

// Key generation is slow; every test shares two keys.
const RsaKey& Key()
{
    // The function-local static is generated once, on first use, and every later call reuses it.
    static const RsaKey key = RsaKey::Generate(1024);
    return key;
}

const RsaKey& OtherKey()
{
    // Kept separate from Key so that tests can check that a frame signed with one key fails
    // against the other; the tests depend on the two keys differing.
    static const RsaKey key = RsaKey::Generate(1024);
    return key;
}

// An H.264 access unit: a parameter set, then two slices.
Bytes H264AccessUnit()
{
    Bytes au{0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80}; // picture parameter set
    Append(au, TestFrames::IdrSlice());
    Append(au, Bytes{0, 0, 1, 0x41, 0x9A, 0x02, 0x00, 0x00, 0x03, 0x01, 0x7F}); // a second slice
    return au;
}

Bytes Mpeg4Frame()
{
    return Bytes{0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0xB6, 0x10, 0x44, 0x55, 0x66, 0x77, 0x88};
}

// Parses a frame and checks its signature; a frame that fails to parse counts as not verifying
// instead of ending the test with an exception.
bool Verifies(const Bytes& frame, const RsaKey& key)
{
    MetaDataParser parser;
    try
    {
        parser.SetData(frame.data(), static_cast<unsigned int>(frame.size()));
    }
    catch (const std::exception&)
    {
        return false; // a damaged frame that no longer parses cannot verify either
    }
    return parser.VerifySignature(key.ModulusBase64().c_str(), key.ExponentBase64().c_str());
}

struct Span
{
    // A half-open range of frame offsets: begin is included and end is excluded.
    size_t begin, end;
};

} // namespace

TEST(SignatureTest, EveryDigestVerifiesOnBothStreamKinds)
{
    for (const char* hash : kHashNames)
    {
        SCOPED_TRACE(hash);
        const Bytes h264 = FrameWriter::BuildH264Frame(H264AccessUnit(), kSections, &Key(), hash);
        EXPECT_TRUE(Verifies(h264, Key()));
        EXPECT_FALSE(Verifies(h264, OtherKey()));
        // An MPEG-4 frame can be signed from the picture or from the frame start, and both forms
        // must verify with the signing key only.
        for (const auto from : {Mpeg4SignedFrom::Picture, Mpeg4SignedFrom::FrameStart})
        {
            const Bytes mpeg4 = FrameWriter::BuildMpeg4Frame(Mpeg4Frame(), kSections, &Key(), hash, from);
            EXPECT_TRUE(Verifies(mpeg4, Key()));
            EXPECT_FALSE(Verifies(mpeg4, OtherKey()));
        }
    }
}

TEST(SignatureTest, NoSignatureOrNoUsableKeyNeverVerifies)
{
    // A null key builds the frame without a signature.
    const Bytes unsigned264 = FrameWriter::BuildH264Frame(H264AccessUnit(), kSections, nullptr, "SHA1");
    MetaDataParser parser;
    parser.SetData(unsigned264.data(), static_cast<unsigned int>(unsigned264.size()));
    EXPECT_FALSE(parser.HasSignature());
    EXPECT_FALSE(parser.VerifySignature(Key().ModulusBase64().c_str(), Key().ExponentBase64().c_str()));

    const Bytes frame = FrameWriter::BuildH264Frame(H264AccessUnit(), kSections, &Key(), "SHA256");
    // The same parser is reused, so it is cleared before the signed frame is loaded.
    parser.Clear();
    parser.SetData(frame.data(), static_cast<unsigned int>(frame.size()));
    ASSERT_TRUE(parser.HasSignature());
    const std::string n = Key().ModulusBase64(), e = Key().ExponentBase64();
    struct Case
    {
        const char* name;
        std::string modulus, exponent;
    };
    // Each entry is a bad or misplaced key: the swapped case passes two well-formed Base64 strings
    // in the wrong roles, and 'AQ*B' holds a character outside the Base64 alphabet.
    const Case cases[] = {
        {"empty modulus", "", e},
        {"empty exponent", n, ""},
        {"modulus not Base64", n.substr(1), e},
        {"exponent not Base64", n, "AQ*B"},
        {"modulus and exponent swapped", e, n},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(parser.VerifySignature(c.modulus.c_str(), c.exponent.c_str())) << c.name;
    // The correct key still verifies after the failed attempts, so a failed check leaves the
    // parser usable.
    EXPECT_TRUE(parser.VerifySignature(n.c_str(), e.c_str()));
}

TEST(SignatureTest, KeysWithLeadingZeroBytesReadAsTheSameIntegers)
{
    const Bytes frame = FrameWriter::BuildMpeg4Frame(Mpeg4Frame(), kSections, &Key(), "SHA1");
    // Extra zero bytes in front of the modulus and exponent give longer Base64 strings, but read
    // as big-endian integers they are the same values.
    Bytes n{0, 0};
    Append(n, Key().Modulus());
    Bytes e{0};
    Append(e, Key().Exponent());
    MetaDataParser parser;
    parser.SetData(frame.data(), static_cast<unsigned int>(frame.size()));
    EXPECT_TRUE(parser.VerifySignature(FrameWriter::Base64(n).c_str(), FrameWriter::Base64(e).c_str()));
}

TEST(SignatureTest, HashNamesAreCaseSensitive)
{
    // Sign with SHA1, then rename the digest in the security text without changing its length.
    Bytes frame = FrameWriter::BuildMpeg4Frame(Mpeg4Frame(), kSections, &Key(), "SHA1");
    const std::string text(frame.begin(), frame.end());
    const size_t at = text.find("HASH=SHA1;");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(Verifies(frame, Key()));
    // at is the start of 'HASH=', which is five characters long, so these three writes turn 'SHA1'
    // into 'sha1' without moving any byte of the frame.
    frame[at + 5] = 's', frame[at + 6] = 'h', frame[at + 7] = 'a';
    EXPECT_FALSE(Verifies(frame, Key()));
}

TEST(SignatureTest, AnyChangeInsideTheSignedBytesFailsAndOutsideDoesNot)
{
    const Bytes frame = FrameWriter::BuildH264Frame(H264AccessUnit(), kSections, &Key(), "SHA256");
    const std::string text(frame.begin(), frame.end());
    const size_t container = text.find("VMTO");
    const size_t security = text.find("VMTA");
    // The search starts at the security tag, and the +4 skips the four-byte start code, leaving
    // the slice's header byte as the first byte of the second signed span.
    const size_t sliceHeader = text.find(std::string("\0\0\0\1\x65", 5), security) + 4;
    ASSERT_NE(security, std::string::npos);
    // Signed: the container (up to the security tag) and the slices from their header byte.
    std::vector<Span> signedSpans = {{container, security}, {sliceHeader, frame.size()}};
    // Each byte in both spans is flipped in its own copy of the frame, so every failure names a
    // single byte; this runs one verification per byte.
    for (const Span& span : signedSpans)
        for (size_t i = span.begin; i < span.end; ++i)
        {
            Bytes changed = frame;
            changed[i] ^= 0x10;
            EXPECT_FALSE(Verifies(changed, Key())) << "byte " << i;
        }
    // Not signed: the parameter set and the SEI bytes before the container (the UUID).
    for (size_t i : {size_t(6), size_t(7), container - 3, container - 1})
    {
        // These bytes lie outside both signed spans, so flipping any of them must leave the
        // signature valid.
        Bytes changed = frame;
        changed[i] ^= 0x10;
        EXPECT_TRUE(Verifies(changed, Key())) << "byte " << i;
    }
}

TEST(SignatureTest, Mpeg4CandidatesCoverThePictureOrTheWholeFrame)
{
    const Bytes picture =
        FrameWriter::BuildMpeg4Frame(Mpeg4Frame(), kSections, &Key(), "MD5", Mpeg4SignedFrom::Picture);
    const std::string text(picture.begin(), picture.end());
    // vop is the offset of the picture start code; vop + 6 is two bytes past that code, inside the
    // picture data.
    const size_t vop = text.find(std::string("\0\0\1\xB6", 4));
    // Signed from the picture: the headers before it are not covered...
    Bytes changed = picture;
    changed[4] ^= 0x01; // profile and level of the VOS header
    EXPECT_TRUE(Verifies(changed, Key()));
    // ...but the picture is.
    changed = picture;
    changed[vop + 6] ^= 0x01;
    EXPECT_FALSE(Verifies(changed, Key()));

    // Signed from the frame start, the headers are covered too (the second candidate).
    const Bytes whole =
        FrameWriter::BuildMpeg4Frame(Mpeg4Frame(), kSections, &Key(), "MD5", Mpeg4SignedFrom::FrameStart);
    changed = whole;
    changed[4] ^= 0x01;
    EXPECT_FALSE(Verifies(changed, Key()));
    // The unmodified frame-start frame still verifies, so the failure above comes from the flipped
    // header byte.
    EXPECT_TRUE(Verifies(whole, Key()));
}

TEST(SignatureTest, SignatureInTheLastH264UnitIsNotVerified)
{
    // Move the signed SEI behind the slices: the parser logs it and verification fails.
    const Bytes signedFrame = FrameWriter::BuildH264Frame(H264AccessUnit(), kSections, &Key(), "SHA1");
    // The frame splits into four units, and the order 0, 2, 3, 1 moves the second unit, the signed
    // SEI, behind both slices while keeping every byte.
    const auto units = FrameWriter::SplitUnits(signedFrame);
    ASSERT_EQ(units.size(), 4u);
    Bytes reordered;
    for (size_t i : {size_t(0), size_t(2), size_t(3), size_t(1)})
        Append(reordered, FrameWriter::ByteView(signedFrame).subspan(units[i].start, units[i].end - units[i].start));
    LogCapture log;
    MetaDataParser parser;
    parser.SetData(reordered.data(), static_cast<unsigned int>(reordered.size()));
    EXPECT_FALSE(parser.HasSignature());
    EXPECT_FALSE(parser.VerifySignature(Key().ModulusBase64().c_str(), Key().ExponentBase64().c_str()));
}

TEST(SignatureTest, RealEncoderFramesVerify)
{
    struct Case
    {
        const char* stream;
        bool h264;
    };
    for (const Case c : {Case{"h264-main-1080p.264", true}, Case{"h264-stream.264", true},
                         Case{"mpeg4-stream.m4v", false}, Case{"mpeg4-xvid-16fps.m4v", false}})
    {
        const auto packets = ReadTestPackets(c.stream);
        // At most the first three packets of each stream are used.
        for (size_t i = 0; i < packets.size() && i < 3; ++i) // an I frame and P frames
        {
            SCOPED_TRACE(std::string(c.stream) + " frame " + std::to_string(i));
            // MPEG-4 frames alternate signing modes: packets 0 and 2 are signed from the frame
            // start, packet 1 from the picture.
            const Bytes frame =
                c.h264 ? FrameWriter::BuildH264Frame(packets[i], kSections, &Key(), "SHA256")
                       : FrameWriter::BuildMpeg4Frame(packets[i], kSections, &Key(), "SHA256",
                                                      i % 2 ? Mpeg4SignedFrom::Picture : Mpeg4SignedFrom::FrameStart);
            MetaDataParser parser;
            parser.SetData(frame.data(), static_cast<unsigned int>(frame.size()));
            EXPECT_TRUE(parser.HasTimestamp());
            EXPECT_TRUE(parser.HasMotionData());
            EXPECT_TRUE(parser.VerifySignature(Key().ModulusBase64().c_str(), Key().ExponentBase64().c_str()));
            Bytes changed = frame;
            // One bit is flipped: in the second-to-last byte for H.264 and in the middle byte for
            // MPEG-4.
            changed[c.h264 ? frame.size() - 2 : frame.size() / 2] ^= 0x40; // inside the picture data
            EXPECT_FALSE(Verifies(changed, Key()));
        }
    }
}

TEST(DigestTest, CopiesCarryTheRunningStateIntoTheirOwnHandle)
{
    // GCRY_MD_SHA1 and GCRY_MD_CRC32 are libgcrypt algorithm identifiers.
    Digest first(GCRY_MD_SHA1);
    ASSERT_TRUE(first.IsValid());
    first.Write(reinterpret_cast<const unsigned char*>("ab"), 2);
    // The copy takes the state after 'ab', and each later write goes to one digest only, giving
    // 'abc' and 'abx'.
    Digest second(first);
    second.Write(reinterpret_cast<const unsigned char*>("c"), 1);
    first.Write(reinterpret_cast<const unsigned char*>("x"), 1);
    const Bytes abc =
        FrameWriter::DigestOf("SHA1", {FrameWriter::ByteView(reinterpret_cast<const unsigned char*>("abc"), 3)});
    const Bytes abx =
        FrameWriter::DigestOf("SHA1", {FrameWriter::ByteView(reinterpret_cast<const unsigned char*>("abx"), 3)});
    ASSERT_NE(second.Finish(), nullptr);
    EXPECT_EQ(Bytes(second.GetDigest(), second.GetDigest() + second.GetLength()), abc);
    first.Finish();
    EXPECT_EQ(Bytes(first.GetDigest(), first.GetDigest() + first.GetLength()), abx);

    Digest finished(first);
    // A copy of a finished digest gets its own result buffer, which holds the same 20 SHA-1 bytes.
    EXPECT_NE(finished.GetDigest(), first.GetDigest());
    EXPECT_EQ(Bytes(finished.GetDigest(), finished.GetDigest() + 20), abx);
    // CRC32 yields a four-byte result.
    EXPECT_EQ(Digest(GCRY_MD_CRC32).GetLength(), 4u);
}

namespace
{
// Accumulates the values passed to CountCleanup, so the test can see how often, and with what
// value, the guard cleaned up.
int g_cleaned = 0;
void CountCleanup(int value)
{
    g_cleaned += value;
}
void ThrowStd(int)
{
    throw std::runtime_error("boom");
}
void ThrowOther(int)
{
    throw 42;
}
} // namespace

TEST(XCleanerGuardTest, CleansOnceAndLogsWhatGoesWrong)
{
    LogCapture log;
    // Reset because g_cleaned is shared at file scope.
    g_cleaned = 0;
    {
        Bedrock::XCleanerGuard<int> guard(5, CountCleanup);
    }
    // A result of 5, rather than 0 or 10, shows that the cleanup ran exactly once with the guarded
    // value.
    EXPECT_EQ(g_cleaned, 5);
    EXPECT_TRUE(log.Records().empty());

    const struct
    {
        void (*cleanup)(int);
        const char* text;
    } cases[] = {
        {nullptr, "The cleanup function was NULL, so we are now not doing cleanup as requested!"},
        {ThrowStd, "Failed to cleanup correctly! Exception: boom"},
        {ThrowOther, "Failed to cleanup correctly! Exception: occured but is of unknown type"},
    };
    // Each bad cleanup (a missing one, one throwing a std::exception, one throwing a non-standard
    // value) must stay inside the guard at scope exit and be logged as a single level 3 record.
    for (const auto& c : cases)
    {
        log.Clear();
        {
            Bedrock::XCleanerGuard<int> guard(1, c.cleanup);
        }
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].text, c.text);
        EXPECT_EQ(log.Records()[0].level, 3);
        EXPECT_EQ(log.Records()[0].module, "Bedrock:DefaultModule");
    }
}
