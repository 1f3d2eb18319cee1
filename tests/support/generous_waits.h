#pragma once

#include <QTest>

// QtTest's QTRY_* macros give up after 5 s. On a busy two-core machine, and several times slower
// under the sanitizers, a window or a reply can take longer than that, so every wait without a
// limit of its own gets a generous one. A wait returns as soon as its condition holds: only a
// failing test takes longer.
namespace lumora::test {
constexpr int TryTimeoutMs = 30000;
}

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, lumora::test::TryTimeoutMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, lumora::test::TryTimeoutMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, lumora::test::TryTimeoutMs)
