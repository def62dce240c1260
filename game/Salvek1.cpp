// SPDX-License-Identifier: Zlib
#include "game/Salvek1.h"

#include "game/uSalvek1.h"
#include "platform/Forms.h"

namespace zenk {

void Salvek1() {
    TApplication application;
    Application->Initialize();
    Application->SetTitle("Zenk");
    Application->CreateForm(Form1);
    Application->Run();
}  // the application destroys the form here

}  // namespace zenk
