#include "challenges.h"

#include "secrets.h"

namespace localcloud {

namespace {
// Letters and digits that cannot be mistaken for one another in the picture.
const QString kCaptchaAlphabet = QStringLiteral("23456789ABCDEFGHJKLMNPQRSTUVWXYZ");
constexpr auto kCaptchaLifetime = std::chrono::minutes(5);
constexpr auto kMailCodeLifetime = std::chrono::minutes(10);
constexpr int kMailCodeGuesses = 5;
} // namespace

QString Challenges::keyOf(Purpose purpose, const QString &email)
{
    return QString::number(static_cast<int>(purpose)) + ':' + email.trimmed().toLower();
}

QString Challenges::newCaptcha(Purpose purpose, const QString &email)
{
    const QString answer = randomFrom(kCaptchaAlphabet, 4);
    std::lock_guard lock(m_mutex);
    m_captchas.insert(keyOf(purpose, email), {answer, Clock::now() + kCaptchaLifetime});
    m_lastCaptcha.insert(email.trimmed().toLower(), answer);
    return answer;
}

bool Challenges::takeCaptcha(Purpose purpose, const QString &email, const QString &answer)
{
    std::lock_guard lock(m_mutex);
    const Pending pending = m_captchas.take(keyOf(purpose, email));
    return !pending.answer.isEmpty() && Clock::now() < pending.expires
        && pending.answer.compare(answer.trimmed(), Qt::CaseInsensitive) == 0;
}

QString Challenges::newMailCode(Purpose purpose, const QString &email)
{
    const QString code = randomDigits(6);
    std::lock_guard lock(m_mutex);
    m_mailCodes.insert(keyOf(purpose, email), {code, Clock::now() + kMailCodeLifetime});
    m_lastMailCode.insert(email.trimmed().toLower(), code);
    return code;
}

bool Challenges::takeMailCode(Purpose purpose, const QString &email, const QString &code)
{
    std::lock_guard lock(m_mutex);
    const QString key = keyOf(purpose, email);
    auto it = m_mailCodes.find(key);
    if (it == m_mailCodes.end())
        return false;
    if (Clock::now() >= it->expires) {
        m_mailCodes.erase(it);
        return false;
    }
    if (it->answer == code.trimmed()) {
        m_mailCodes.erase(it);
        return true;
    }
    if (++it->wrongGuesses >= kMailCodeGuesses)
        m_mailCodes.erase(it);
    return false;
}

int Challenges::ageMailCodes(std::chrono::seconds by)
{
    std::lock_guard lock(m_mutex);
    for (Pending &pending : m_mailCodes)
        pending.expires -= by;
    return int(m_mailCodes.size());
}

QString Challenges::lastCaptcha(const QString &email) const
{
    std::lock_guard lock(m_mutex);
    return m_lastCaptcha.value(email.trimmed().toLower());
}

QString Challenges::lastMailCode(const QString &email) const
{
    std::lock_guard lock(m_mutex);
    return m_lastMailCode.value(email.trimmed().toLower());
}

} // namespace localcloud
