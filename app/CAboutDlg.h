// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

#include "lang/LanguageTable.h"

namespace torvane {

// The About box: program title, name with version, notice line, OK.
class CAboutDlg : public QDialog {
public:
    CAboutDlg(const LanguageTable& language, QWidget* parent);
};

}  // namespace torvane
