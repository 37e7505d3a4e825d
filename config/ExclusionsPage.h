// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "engine/CookieEngine.h"

namespace qp {

// The Exclusions page of the configuration dialog: the words whose cookies are skipped,
// kept in the install folder's Exclude.ini.
class CExclusionsPage : public QWidget {
    Q_OBJECT
public:
    explicit CExclusionsPage(CCookieEngine& engine, QWidget* parent = nullptr);

private:
    CCookieEngine& engine_;
};

}  // namespace qp
