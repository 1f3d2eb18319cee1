/*
 * Folds text in a fixed order: NFKC, case folding, OpenCC, then a filter that drops what is no
 * letter, number or line break. Each calling thread builds its own converter on first use and
 * closes it when the thread ends, so no lock is needed. If OpenCC cannot open or convert, the text
 * passes that step unchanged and the others still apply.
 */
#include "platform/search_text.h"

#include "platform/logger.h"

#include <opencc.h>

namespace {
const Logger s_log("SearchText");

// One converter per thread: OpenCC's handle is not documented as safe to share.
class Converter
{
public:
    Converter()
        : m_handle(opencc_open(OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP))
    {
        if (!isOpen())
            s_log.severe(QStringLiteral("OpenCC 繁简转换无法打开：") + QString::fromUtf8(opencc_error()));
    }
    ~Converter()
    {
        if (isOpen())
            opencc_close(m_handle);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    QString convert(const QString &text) const
    {
        if (!isOpen() || text.isEmpty())
            return text;
        const QByteArray utf8 = text.toUtf8();
        char *converted = opencc_convert_utf8(m_handle, utf8.constData(), std::size_t(utf8.size()));
        if (!converted)
            return text;
        const QString result = QString::fromUtf8(converted);
        opencc_convert_utf8_free(converted);
        return result;
    }

private:
    // opencc_open() reports failure as -1 cast to the handle type, so a null check would miss it.
    bool isOpen() const { return m_handle != reinterpret_cast<opencc_t>(-1); }
    opencc_t m_handle;
};
} // namespace

QString SearchText::toSimplified(const QString &text)
{
    thread_local const Converter converter;
    return converter.convert(text);
}

QString SearchText::normalized(const QString &text)
{
    // "ＡＢＣ (Live)" is "abc (live)" after this line and "abclive" after the filter.
    const QString folded = toSimplified(text.normalized(QString::NormalizationForm_KC).toCaseFolded());
    QString kept;
    kept.reserve(folded.size());
    for (const QChar c : folded) {
        if (c.isLetterOrNumber() || c == u'\n')
            kept.append(c);
    }
    return kept;
}
