// The browser: which URLs may be opened, the desktop command keeping the URL
// as one argument whatever it holds, and the headless record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/host/browser.h"
#include "platform/host/browser_headless.h"

namespace rd {
namespace {

// Holds the URL check, the desktop command and the browser backends to one rule. A refused URL
// gives a false result with a reason from IsBrowsableUrl, an empty command from BrowserCommand,
// and from OpenUrl a false result with one log line. The headless backend is reached through the
// engine, as the game would reach it, and then read back through a plain pointer kept from before
// the move.
TEST(BrowserTest, OnlyHttpAndHttpsUrlsAreOpened) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"http://ads.test/links/privacy.aspx", true},
      {"HTTPS://ads.test/links/moreapps.aspx?id=1055", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://ads.test/x", false},
      {"--help", false},
      {"/links/privacy.aspx", false},
      {"http://", false},
      {"http://user@ads.test/", false},
      {"http://ads.test/a b", false},
      {"http://ads.test/a\nb", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // A fresh string for each case keeps an earlier reason from leaking into the next check; it
    // must stay empty exactly when the URL is accepted.
    std::string error;
    EXPECT_EQ(IsBrowsableUrl(c.url, &error), c.ok) << c.url;
    EXPECT_EQ(error.empty(), c.ok) << c.url;
    EXPECT_EQ(BrowserCommand(c.url).empty(), !c.ok) << c.url;
  }
}

TEST(BrowserTest, DesktopCommandPassesTheUrlAsOneArgument) {
  // Shell syntax is only characters of the one argument: nothing runs it.
  const std::string url = "https://ads.test/links/moreapps.aspx?id=1055&x='$(touch_pwned)';rm%20-rf";
  // The command is a list of arguments, program first, and the URL is compared unquoted and
  // unescaped: any added quoting would become part of the address.
  EXPECT_EQ(BrowserCommand(url), (std::vector<std::string>{"xdg-open", url}));
}

TEST(BrowserTest, HeadlessRecordsOpenedUrlsAndLogsRefusals) {
  Engine engine;
  auto owned = std::make_unique<HeadlessBrowser>();
  HeadlessBrowser* browser = owned.get();
  engine.SetBrowser(std::move(owned));

  LogCapture log;
  EXPECT_TRUE(engine.browser().OpenUrl("http://ads.test/links/privacy.aspx"));
  EXPECT_FALSE(engine.browser().OpenUrl("file:///etc/passwd"));
  EXPECT_TRUE(engine.browser().OpenUrl("https://ads.test/links/moreapps.aspx?id=1055"));

  EXPECT_EQ(browser->Opened(), (std::vector<std::string>{"http://ads.test/links/privacy.aspx",
                                                         "https://ads.test/links/moreapps.aspx?id=1055"}));
  // Only the refusal logs; the two accepted URLs are recorded without a line.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0],
            "Browser refused URL \"file:///etc/passwd\": scheme \"file\" refused; only http and https are allowed");
}

TEST(BrowserTest, DesktopRefusesBeforeStartingAnything) {
  auto browser = CreateDesktopBrowser();
  LogCapture log;
  EXPECT_FALSE(browser->OpenUrl("file:///etc/passwd"));
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // wording of the reason open.
  EXPECT_EQ(log.lines()[0].rfind("Browser refused URL \"file:///etc/passwd\"", 0), 0u);
}

}  // namespace
}  // namespace rd
