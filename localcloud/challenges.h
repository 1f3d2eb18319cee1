#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

namespace localcloud {

// What a captcha or an e-mail code proves; a code for one purpose never passes for another.
enum class Purpose { Login, Register, Reset };

// Picture captchas (four characters, single use) and e-mail codes (six digits, ten minutes),
// each bound to one e-mail and purpose. Kept in memory only. Thread-safe.
class Challenges
{
public:
    QString newCaptcha(Purpose purpose, const QString &email);
    // Consumes the captcha whatever the answer, so every attempt needs a fresh picture.
    bool takeCaptcha(Purpose purpose, const QString &email, const QString &answer);

    QString newMailCode(Purpose purpose, const QString &email);
    // Consumes the code on success; a few wrong guesses also void it.
    bool takeMailCode(Purpose purpose, const QString &email, const QString &code);

    // Moves every pending e-mail code's expiry this much closer; the number of codes aged.
    int ageMailCodes(std::chrono::seconds by);

    // The last answers handed out, for the development endpoints.
    QString lastCaptcha(const QString &email) const;
    QString lastMailCode(const QString &email) const;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending
    {
        QString answer;
        Clock::time_point expires;
        int wrongGuesses = 0;
    };

    static QString keyOf(Purpose purpose, const QString &email);

    mutable std::mutex m_mutex;
    QHash<QString, Pending> m_captchas;
    QHash<QString, Pending> m_mailCodes;
    QHash<QString, QString> m_lastCaptcha;
    QHash<QString, QString> m_lastMailCode;
};

} // namespace localcloud
