// The hidden menu entry "Dateien registrieren": registers the program for its audio file types
// in the user's desktop and says what came of it.
#include "app/u_main.h"
#include "base/FileAssociations.h"
#include "widgets/u_MyMessageBox.h"

#include <QAction>

void TForm1::wireFileRegister() {
    if (auto* a = findChild<QAction*>(QStringLiteral("Dateienregistrieren1")))
        connect(a, &QAction::triggered, this, &TForm1::ac_fileregister);
}

void TForm1::ac_fileregister() {
    const AssociationResult r = registerProgramFileTypes();
    const bool clean = r.status == AssociationResult::Registered && r.warnings.isEmpty();
    MyShowMessage(associationResultText(r), 0,
                  clean ? QMessageBox::Information : QMessageBox::Warning, QMessageBox::Ok,
                  QMessageBox::Ok);
}
