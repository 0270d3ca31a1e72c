// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

#include "lang/LanguageTable.h"

namespace torvane {

// The About box: program title, name with version, notice line, OK.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    AboutBox(const LanguageTable& language, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace torvane
