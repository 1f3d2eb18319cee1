#include "utils/toast_util.h"

#include "platform/logger.h"

using namespace std::chrono_literals;

namespace {
ToastPresenter *s_presenter = nullptr;
const Logger s_log("ToastUtil");

void show(const QString &text, ToastKind kind, std::chrono::milliseconds duration, bool replace, bool tapOutsideCloses)
{
    if (s_presenter)
        s_presenter->showToast(text, kind, duration, replace, tapOutsideCloses);
    else
        s_log.info(QStringLiteral("提示：") + text);
}
} // namespace

void ToastUtil::showSuccessMessage(const QString &text)
{
    show(text, ToastKind::Success, 2s, true, false);
}

void ToastUtil::showErrorMessage(const QString &text)
{
    show(text, ToastKind::Error, 2s, false, false);
}

void ToastUtil::showNoticeMessage(std::chrono::milliseconds duration)
{
    show(NoticeText, ToastKind::Notice, duration, true, true);
}

void ToastUtil::showNoticeText(const QString &text)
{
    show(text, ToastKind::Notice, 5s, false, true);
}

void ToastUtil::showAliYunDriveLoginNotice()
{
    if (s_presenter)
        s_presenter->showAliYunDriveLoginNotice();
}

void ToastUtil::setPresenter(ToastPresenter *presenter) { s_presenter = presenter; }
ToastPresenter *ToastUtil::presenter() { return s_presenter; }
