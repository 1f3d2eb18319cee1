#pragma once

#include <QString>

#include <chrono>

// Toast kinds as the toast widget knows them.
enum class ToastKind { Error = 1, Success = 2, Notice = 3 };

// Draws toasts and the drive-authorisation notice; the window installs the real one.
class ToastPresenter
{
public:
    virtual ~ToastPresenter() = default;
    // replace: drop what is showing and show this now; otherwise queue behind it.
    // tapOutsideCloses: a tap outside the toast closes it.
    virtual void showToast(const QString &text, ToastKind kind, std::chrono::milliseconds duration, bool replace,
                           bool tapOutsideCloses) = 0;
    virtual void showAliYunDriveLoginNotice() = 0;
};

// The one way the program shows short messages, callable from anywhere on the UI thread.
class ToastUtil
{
public:
    static inline const QString NoticeText = QStringLiteral(
        "请注意，如果要全选当前文件夹内所有文件，请将列表拉至底部，以保证文件夹内数据全部加载完成");

    static void showSuccessMessage(const QString &text);
    static void showErrorMessage(const QString &text);
    static void showNoticeMessage(std::chrono::milliseconds duration);
    // A notice of the program's own, shown for a few seconds.
    static void showNoticeText(const QString &text);
    static void showAliYunDriveLoginNotice();

    static void setPresenter(ToastPresenter *presenter);
    static ToastPresenter *presenter();
};
