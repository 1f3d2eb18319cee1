#pragma once

#include "framework/ui/popover.h"

// "登录阿里云盘": asks the user to make sure the drive has room before authorising it. A tap
// outside or Escape closes it; "确认登录" closes it and starts the QR authorisation.
class AliLoginNotice : public Popover
{
    Q_OBJECT
public:
    explicit AliLoginNotice(QWidget *parent);

    // Opens the notice centred over `window`.
    static AliLoginNotice *open(QWidget *window);

private:
    void confirm();
};
