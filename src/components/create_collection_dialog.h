#pragma once

#include "framework/ui/app_dialog.h"

class QLineEdit;

// A playlist name dialog ("创建歌单", or "修改歌单" filled with the current name): one name field
// of at most 20 characters, focused at once.
class CreateCollectionDialog : public AppDialog
{
    Q_OBJECT
public:
    static constexpr int MaxNameLength = 20;

    explicit CreateCollectionDialog(QWidget *parent, const QString &title = QStringLiteral("创建歌单"),
                                    const QString &name = QString());
    // The name as typed, not trimmed.
    QString name() const;
    QLineEdit *nameField() const { return m_name; }

private:
    QLineEdit *m_name;
};
