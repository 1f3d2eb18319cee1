/*
 * Checks the contrast calculation on pairs with known results, then uses it to judge the theme
 * palettes. The theme rows are built from Themes::keys(), so a newly added theme is covered
 * without a change here. A last test ties each theme's accent to its primary colour.
 */
#include "common/contrast.h"
#include "common/themes.h"

#include "test_main.h"

// Every text and icon colour of every theme against the backgrounds it is shown on.
class ThemeContrastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Ratios follow (lighter + 0.05) / (darker + 0.05) on relative luminance: white on black gives
    // 1.05 / 0.05 = 21. The translucent row requires blending first: alpha 128 over white leaves
    // 127 per channel, a luminance of about 0.212, and 1.05 / 0.262 is about 4.0.
    void ratioOfKnownPairs_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("expected");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << 1.0;
        QTest::newRow("grey 767676 on white, the lightest grey body text may use") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("half-transparent black over white reads as grey") << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.0;
    }

    void ratioOfKnownPairs()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, expected);
        // The tolerance absorbs the rounding of the expected values to two decimals.
        QVERIFY2(qAbs(Contrast::ratio(foreground, background) - expected) < 0.02,
                 qPrintable(QString::number(Contrast::ratio(foreground, background))));
    }

    void everyThemeReads_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("needed");
        const QColor white(Qt::white);
        for (const QString &key : Themes::keys()) {
            const ThemeData theme = *Themes::themMap(key);
            // Returns a reference because the colours are streamed into the row that newRow()
            // created. The theme key in the name keeps rows of different themes apart.
            const auto row = [&key](const char *role) -> QTestData & { return QTest::newRow(qPrintable(key + QLatin1String(": ") + QLatin1String(role))); };
            row("body text on the page") << theme.textColor << white << Contrast::BodyText;
            row("body text on a card") << theme.textColor << theme.cardTint << Contrast::BodyText;
            row("secondary text on the page") << theme.secondaryText << white << Contrast::BodyText;
            row("secondary text on a card") << theme.secondaryText << theme.cardTint << Contrast::BodyText;
            row("accent text and links on the page") << theme.accent << white << Contrast::BodyText;
            row("accent links on a card") << theme.accent << theme.cardTint << Contrast::BodyText;
            // Here the accent is the background, the same pair as accent on the page with its
            // sides swapped.
            row("white text on an accent strip or button") << white << theme.accent << Contrast::BodyText;
        }
    }

    void everyThemeReads()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, needed);
        const double ratio = Contrast::ratio(foreground, background);
        QVERIFY2(ratio >= needed, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(foreground.name(), background.name()).arg(ratio, 0, 'f', 2)));
    }

    // The accent is the theme's own colour wherever that already reads, so the palette keeps its
    // character; only light colours are darkened.
    void accentKeepsAColourThatReads()
    {
        for (const QString &key : Themes::keys()) {
            const ThemeData theme = *Themes::themMap(key);
            // The primary has to pass on both backgrounds; failing on the card tint alone is
            // enough to require a different accent.
            const bool reads = Contrast::ratio(theme.primary, Qt::white) >= Contrast::BodyText
                && Contrast::ratio(theme.primary, theme.cardTint) >= Contrast::BodyText;
            // Compared in both directions: a readable primary must be kept, and an unreadable one
            // must not be.
            QCOMPARE(theme.accent == theme.primary, reads);
        }
    }
};

LUMORA_TEST_MAIN(ThemeContrastTest)
#include "test_theme_contrast.moc"
