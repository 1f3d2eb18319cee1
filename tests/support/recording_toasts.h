#pragma once

#include "utils/toast_util.h"

#include <QStringList>

// Remembers every toast text and how often the drive-authorisation notice was asked for.
class RecordingToasts : public ToastPresenter
{
public:
    RecordingToasts() { ToastUtil::setPresenter(this); }
    ~RecordingToasts() override { ToastUtil::setPresenter(nullptr); }

    void showToast(const QString &text, ToastKind, std::chrono::milliseconds, bool, bool) override { texts.append(text); }
    void showAliYunDriveLoginNotice() override { ++notices; }

    QStringList texts;
    int notices = 0;
};
