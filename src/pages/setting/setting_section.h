#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

// A section of the settings page: a tab-like title in white on the primary colour over a lightly
// tinted rounded card; rows go into the returned layout.
QVBoxLayout *settingSection(const QString &title, QWidget *parent, QWidget **section);

// A row of a section: an icon, its label (the control's buddy) and the control at the right edge.
QWidget *settingRow(QWidget *parent, const QString &icon, const QString &label, QWidget *control);
