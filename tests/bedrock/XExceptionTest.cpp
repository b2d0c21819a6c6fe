/*
 * Checks the throw macros and the logger behind them. Each helper stores the line after its own,
 * where the macro sits, and then throws. The table pairs each helper with the level, type name,
 * message and record format it should produce. A throw must first write a record under
 * Bedrock:DefaultModule and then a backtrace record, and only then raise an XException whose
 * message, what(), type name, source file, line and stack all match.
 */
#include <Bedrock/XException.h>
#include <MetaScope/MetaScopeException.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "LogCapture.h"

using Bedrock::XException;
using MetaScope::MetaScopeException;

namespace
{

// doThrow sets line to the line of its macro, so the expected line and the record text can be
// built after the throw.
struct ThrowCase
{
    const char* name;
    int expectedLevel;
    const char* expectedType; // "" for the untyped forms
    const char* expectedMsg;
    const char* expectedRecordFormat; // filled with file and line below
    void (*doThrow)(int& line);
};

void PlainThrow(int& line)
{
    line = __LINE__ + 1;
    X_THROW("bad value %d in %s", 42, "field");
}

void TypedThrow(int& line)
{
    line = __LINE__ + 1;
    X_THROW_TYPED(MetaScopeException, "length %u, expected %u", 7u, 9u);
}

void TypedXExceptionThrow(int& line)
{
    line = __LINE__ + 1;
    // The formatter accepts %I64d for a 64-bit argument, as the expected message -5000000000
    // shows.
    X_THROW_TYPED(Bedrock::XException, "value: %I64d", static_cast<long long>(-5000000000LL));
}

void AllocationThrow(int& line)
{
    try
    {
        throw std::bad_alloc();
    }
    catch (const std::bad_alloc& e)
    {
        line = __LINE__ + 1;
        // An allocation failure is logged at level 1 rather than 4, and its message names
        // std::bad_alloc.
        X_THROW_ALLOC(e);
    }
}

const ThrowCase kThrowCases[] = {
    {"plain", 4, "", "bad value 42 in field", "Exception thrown. Msg: \"%s\", At: %s(%d)\n", PlainThrow},
    {"typed", 4, "MetaScopeException", "length 7, expected 9", "%s thrown. Msg: \"%s\", At: %s(%d)\n", TypedThrow},
    {"typedX", 4, "XException", "value: -5000000000", "%s thrown. Msg: \"%s\", At: %s(%d)\n", TypedXExceptionThrow},
    {"allocation", 1, "", "A std::bad_alloc was thrown (std::bad_alloc)", "Exception thrown. Msg: \"%s\", At: %s(%d)\n",
     AllocationThrow},
};

// Builds the expected record by printing the format with the type when the case has one, then the
// message, this file and the macro's line. Output past 511 characters would be cut off.
std::string Expand(const ThrowCase& c, int line)
{
    char buf[512];
    if (*c.expectedType)
        std::snprintf(buf, sizeof buf, c.expectedRecordFormat, c.expectedType, c.expectedMsg, __FILE__, line);
    else
        std::snprintf(buf, sizeof buf, c.expectedRecordFormat, c.expectedMsg, __FILE__, line);
    return buf;
}

} // namespace

TEST(ThrowFormsTest, EachFormWritesItsRecordThenTheBacktraceThenThrows)
{
    for (const ThrowCase& c : kThrowCases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        int line = 0;
        try
        {
            // The helper must throw, so nothing after this call may run.
            c.doThrow(line);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const XException& e)
        {
            EXPECT_STREQ(e.GetMsg(), c.expectedMsg);
            EXPECT_STREQ(e.what(), c.expectedMsg);
            EXPECT_STREQ(e.GetTypeName(), c.expectedType);
            EXPECT_EQ(e.GetLineNum(), line);
            EXPECT_STREQ(e.GetSrcFile(), __FILE__);
            EXPECT_NE(std::strlen(e.GetStack()), 0u);
        }
        // Exactly two records are written: the throw's own, then a backtrace that starts with
        // "Backtrace:\n" and holds at least frame #0.
        ASSERT_EQ(log.Records().size(), 2u);
        const auto& rec = log.Records()[0];
        EXPECT_EQ(rec.module, "Bedrock:DefaultModule");
        EXPECT_EQ(rec.level, c.expectedLevel);
        EXPECT_EQ(rec.line, line);
        EXPECT_EQ(rec.file, __FILE__);
        EXPECT_EQ(rec.text, Expand(c, line));
        EXPECT_EQ(log.Records()[1].text.rfind("Backtrace:\n", 0), 0u);
        EXPECT_NE(log.Records()[1].text.find("#0 "), std::string::npos) << "a real stack, frame by frame";
    }
}

TEST(ThrowFormsTest, TypedThrowIsCaughtAsItsOwnTypeAndCopiesWhole)
{
    LogCapture log;
    int line = 0;
    try
    {
        TypedThrow(line);
    }
    catch (const MetaScopeException& e)
    {
        // A copy keeps the message, type name, file, stack and line. Returning from inside the
        // handler skips the FAIL below.
        const MetaScopeException copy(e);
        EXPECT_STREQ(copy.GetMsg(), e.GetMsg());
        EXPECT_STREQ(copy.GetTypeName(), "MetaScopeException");
        EXPECT_STREQ(copy.GetSrcFile(), e.GetSrcFile());
        EXPECT_STREQ(copy.GetStack(), e.GetStack());
        EXPECT_EQ(copy.GetLineNum(), line);
        return;
    }
    FAIL() << "MetaScopeException not caught as itself";
}

TEST(ThrowFormsTest, ExceptionConstructors)
{
    EXPECT_STREQ(XException().GetMsg(), "");
    // Constructors from std::string or XString take the text as it is, so % signs stay; only the
    // form with a format and arguments expands them.
    EXPECT_STREQ(XException(std::string("100% literal")).GetMsg(), "100% literal");
    EXPECT_STREQ(MetaScopeException(Bedrock::XString("as is %d")).GetMsg(), "as is %d");
    EXPECT_STREQ(MetaScopeException("%s-%u", "x", 3u).GetMsg(), "x-3");
    XException e;
    e.SetMsg("changed");
    EXPECT_STREQ(e.what(), "changed");
}

TEST(XLogTest, ThresholdFiltersRecordsAndSinksCanBeReplaced)
{
    LogCapture log;
    // With the threshold at 3, a level-4 write is dropped and levels up to 3 pass, as IsEnabled
    // reports. The backtrace record is written at level 3.
    Bedrock::XLog::SetLevel(3);
    Bedrock::XLog::Write("M", 4, 10, "f.cpp", "dropped %d", 1);
    Bedrock::XLog::Write("M", 3, 11, "f.cpp", "kept %d", 2);
    Bedrock::XLog::LogBacktrace(); // follows the kept record
    ASSERT_EQ(log.Records().size(), 2u);
    EXPECT_EQ(log.Records()[1].level, 3);
    EXPECT_EQ(log.Records()[0].module, "M");
    EXPECT_EQ(log.Records()[0].level, 3);
    EXPECT_EQ(log.Records()[0].line, 11);
    EXPECT_EQ(log.Records()[0].file, "f.cpp");
    EXPECT_EQ(log.Records()[0].text, "kept 2");
    EXPECT_TRUE(Bedrock::XLog::IsEnabled(1));
    EXPECT_FALSE(Bedrock::XLog::IsEnabled(4));
}

TEST(XLogDeathTest, LoggedAssertionWritesItsRecordThenStops)
{
    // In gtest regular expressions . does not match a newline, so (.|\n)* is needed to span the
    // record, the backtrace and the final assertion message.
    EXPECT_DEATH(
        {
            Bedrock::XLog::SetLevel(3);
            X_ASSERT(1 + 1 == 3);
        },
        "\\[Bedrock:DefaultModule:3\\].*\\[Assertion Failed\\](.|\n)*Backtrace(.|\n)*Assertion failed: 1 \\+ 1 == 3");
}
