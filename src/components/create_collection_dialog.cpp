/*
 * Builds a dialog around one line edit, whose current text callers read back through name().
 */
#include "components/create_collection_dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>

CreateCollectionDialog::CreateCollectionDialog(QWidget *parent, const QString &title, const QString &name)
    : AppDialog(title, parent)
    , m_name(new QLineEdit(name, this))
{
    m_name->setPlaceholderText(QStringLiteral("请输入歌单名称"));
    m_name->setAccessibleName(QStringLiteral("请输入歌单名称"));
    // Set after the starting text, the limit also cuts a longer name passed in to 20 characters.
    m_name->setMaxLength(MaxNameLength);
    body()->addWidget(m_name);
    m_name->setFocus();
}

QString CreateCollectionDialog::name() const
{
    return m_name->text();
}
