// Behaviour the Squirrel 3.1 manual documents, one script per behaviour with everything it prints
// and every error the run-time handler reports ("ERROR: ..." lines).
#include "SquirrelTestHost.h"

#include <gtest/gtest.h>

namespace {

struct ManualCase {
    const char* name;
    const char* script;
    const char* expected;
};

const ManualCase kManualCases[] = {
    // A _get that throws null means "no such index": the failure a missing slot gives, reported
    // once by the code that asked, never as an error inside _get.
    {"GetThrowingNullIsACleanFailure",
     "class Proxy { function _get(k) { if (k == \"known\") return 7; throw null; } }\n"
     "local p = Proxy();\n"
     "print(p.known);\n"
     "try { print(p.unknown); } catch (e) { print(\"caught: \" + e); }\n"
     "local t = {}; t.setdelegate({ _get = function(k) { throw null; } });\n"
     "try { print(t.missing); } catch (e) { print(\"caught: \" + e); }\n"
     "print(\"in: \" + (\"unknown\" in p));\n"
     "print(p.unknown);\n",
     "7\n"
     "caught: the index 'unknown' does not exist\n"
     "caught: the index 'missing' does not exist\n"
     "in: false\n"
     "ERROR: the index 'unknown' does not exist\n"},
    // A class's rawset adds or replaces the member without _newmember; a bare rawset inside
    // _newmember is the class's own.
    {"ClassRawsetSetsTheMember",
     "class A {}\n"
     "A.rawset(\"x\", 5);\n"
     "print(A.x);\n"
     "A.rawset(\"f\", function() { return \"f called\"; });\n"
     "print(A().f());\n"
     "class Logged {\n"
     "  function _newmember(name, value, attrs, isstatic) { print(\"member \" + name); rawset(name, value); }\n"
     "}\n"
     "class Child extends Logged { a = 1; function get() { return a; } }\n"
     "print(Child().get());\n",
     "5\nf called\nmember a\nmember get\n1\n"},
    // _inherited runs with the new class as this and its attributes (null without) as argument.
    {"InheritedSeesTheNewClassAndItsAttributes",
     "class Base {\n"
     "  function _inherited(attrs) {\n"
     "    print(\"base of this is Base: \" + (this.getbase() == Base));\n"
     "    print(\"attributes: \" + (attrs == null ? \"null\" : attrs.kind));\n"
     "    this.rawset(\"tagged\", true);\n"
     "  }\n"
     "}\n"
     "class Derived extends Base </ kind = \"special\" /> {}\n"
     "class Plain extends Base {}\n"
     "print(Derived.tagged + \" \" + Plain.tagged + \" \" + (\"tagged\" in Base));\n",
     "base of this is Base: true\nattributes: special\nbase of this is Base: true\nattributes: null\n"
     "true true false\n"},
    // \a is a letter, \A anything else, alone and in brackets.
    {"RegexpLetterClasses",
     "local m = regexp(@\"\\a+\").search(\"123abc456\");\n"
     "print(m.begin + \" \" + m.end);\n"
     "m = regexp(@\"\\A+\").search(\"abc123def\");\n"
     "print(m.begin + \" \" + m.end);\n"
     "print(regexp(@\"^[\\a_]+$\").match(\"snake_case\"));\n"
     "print(regexp(@\"^\\A+$\").match(\"12 3!\") + \" \" + regexp(@\"^\\A+$\").match(\"12a\"));\n",
     "3 6\n3 6\ntrue\ntrue false\n"},
    // Each start position has its own step budget: a long text without a match is no error.
    {"RegexpBudgetPerStartPosition",
     "local s = \"\"; for (local i = 0; i < 1000; i++) s += \"a\";\n"
     "print(regexp(\"a+b\").search(s));\n"
     "print(regexp(\"a+b\").search(s + \"b\").begin);\n"
     "print(regexp(\"a+b\").capture(\"xx\" + s + \"b\")[0].begin);\n",
     "null\n0\n2\n"},
    // null orders below every other value, in comparisons, <=> and sort.
    {"NullOrdersBelowEveryValue",
     "print(null < 5);\n"
     "print(5 > null);\n"
     "local x = null;\n"
     "print(x <=> 1);\n"
     "print(1 <=> x);\n"
     "print(x <=> null);\n"
     "print(null < \"a\" && null < [] && null <= false);\n"
     "local a = [3, null, 2];\n"
     "a.sort();\n"
     "foreach (v in a) print(v);\n",
     "true\ntrue\n-1\n1\n0\ntrue\nnull\n2\n3\n"},
    // Strings convert as the language reads numbers: a float text is a float, "0x" is not a base
    // prefix.
    {"StringsToNumbers",
     "print(\"1e3\".tointeger());\n"
     "print(\"2.5E1\".tointeger());\n"
     "print(\"0x10\".tofloat());\n"
     "print(\"0x10\".tointeger());\n"
     "print(\"12.75\".tointeger());\n"
     "print(\"ff\".tointeger(16));\n"
     "print(\"1e3\".tofloat());\n"
     "print(\"  42\".tointeger());\n"
     "try { \"e5\".tointeger(); } catch (e) { print(e); }\n",
     "1000\n25\n0\n0\n12\n255\n1000\n42\ncannot convert the string\n"},
};

void PrintTo(const ManualCase& c, std::ostream* os) { *os << c.name; }

class SquirrelManual : public ::testing::TestWithParam<ManualCase> {};

TEST_P(SquirrelManual, PrintsWhatTheManualSays) {
    SquirrelTestHost host;
    host.Run(GetParam().script, "manual.nut");
    EXPECT_EQ(GetParam().expected, host.out) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(Cases, SquirrelManual, ::testing::ValuesIn(kManualCases),
                         [](const ::testing::TestParamInfo<ManualCase>& info) { return info.param.name; });

}  // namespace
