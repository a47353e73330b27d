#include "core/format/probe_config_validator.h"

#include <gtest/gtest.h>

namespace lopewell {
namespace {

struct Case {
    std::string_view text;
    bool valid;
};

TEST(ProbeConfigValidator, AcceptsOnlyWebUrlsWithAHost)
{
    using namespace std::string_view_literals;
    const Case cases[] = {
        { "https://example.com", true },
        { "  https://example.com/status \n", true },
        { "\xC2\xA0https://example.com\xE2\x80\xA8", true },  // no-break space, line separator
        { "HTTP://Example.com", true },
        { "http://user:secret@host.example:8080/path?q=1#top", true },
        { "https://[::1]:443/", true },
        { "https://example.com:/", true },  // an empty port is allowed
        { "https://xn--bcher-kva.example", true },
        { "", false },
        { " \t\n ", false },
        { "ftp://example.com", false },
        { "file:///etc/passwd", false },
        { "https://", false },
        { "https:///path", false },
        { "https:example.com", false },
        { "example.com", false },
        { "//example.com", false },
        { "https://user@/path", false },
        { "https://host:port/", false },
        { "https://[::1/", false },
        { "https://[]/", false },
        { "https://exa mple.com", false },
        { "https://example.com/a b", false },
        { "https://example.com/a\xE3\x80\x80"
          "b",
            false },  // ideographic space inside
        { "ht tp://example.com", false },
        { "1http://example.com", false },
        { "https://example.com\x01", false },
        { "https://exam\0ple.com"sv, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProbeConfigValidator::isValidURL(c.text), c.valid);
    }
}

TEST(ProbeConfigValidator, APingHostIsAnyTextWithoutInnerWhiteSpace)
{
    const Case cases[] = {
        { "example.com", true },
        { " 192.168.1.1 ", true },
        { "\t::1\n", true },
        { "\xE3\x80\x80host\xE3\x80\x80", true },  // ideographic spaces at the ends
        { "host\xC0\xA0", true },                  // an overlong space is malformed text, not white space
        { "host\xE2\x80", true },                  // a cut-off sequence is not white space either
        { "", false },
        { "   ", false },
        { "exa mple.com", false },
        { "a\tb", false },
        { "a\xC2\xA0"
          "b",
            false },
        { "a\nb", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProbeConfigValidator::isValidPingHost(c.text), c.valid);
    }
}

}  // namespace
}  // namespace lopewell
