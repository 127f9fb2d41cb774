// The general settings dialog, opened from the sale screen with F8 and the
// operator's password.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

#include "pdv/core/UniF8a.h"
#include "pdv/core/controles_tela.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniAutoriza.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "platform/vcl/testing/window_system.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// Fixture for the settings dialog: each test starts on the sale screen with the operators created,
// a sale-mode setup written, the company session open and no sale open.
class Ajustes : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    CriaOperadores();
    Prepara("modo=venda\r\n");
    SessaoDaEmpresa();
    // Every test presses F8 from this state, so the sale is marked closed before any of them runs.
    w().Venda.Aberta = false;
  }
  // F8 on the screen: the password typed in the authorisation, then `passos`
  // on the settings dialog. False when the settings dialog did not open.
  bool F8(const std::function<void(core::TForF8a&)>& passos, const char* senha = "123") {
    bool aberto = false;
    // The hook stands in for running a dialog's event loop, so each dialog F8 opens is driven here
    // in turn: first the authorisation, then the settings dialog if the password passed.
    core::Ganchos.ExecutaModal = [&](QDialog& d) {
      if (auto* a = dynamic_cast<venda::TForAutoriza*>(&d)) {
        a->show();
        QTest::keyClicks(a->Ed_Senha, senha);
        ScriptedDialogs dlg;
        // Any password other than "123" must be refused with this message, so it is scripted
        // before OK is clicked; with "123" no message is scripted at all.
        if (std::string(senha) != "123") dlg.expect("Operador não encontrado!", ModalResult::OK);
        a->btOk->click();
        a->hide();
      } else if (auto* f = dynamic_cast<core::TForF8a*>(&d)) {
        // While the settings dialog runs, the window's dialog code says it was reached through the
        // authorisation; once F8 returns, that code must be back to none.
        EXPECT_EQ(w().CodigoDialogo, core::dlgAutorizacao);
        aberto = true;
        f->show();
        // The steps may close the dialog themselves with OK, Cancel or Esc; the hide after them
        // covers steps that leave it open.
        passos(*f);
        f->hide();
      } else {
        // Any other dialog reaching the hook fails the test and names its object.
        ADD_FAILURE() << d.objectName().toStdString();
      }
    };
    form->TrataTeclaFuncao(Qt::Key_F8, false);
    EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
    return aberto;
  }
  // The dialog saves to VOZ.INI in the program folder, so tests compare its whole text or search
  // it for lines.
  std::string Ini() { return inst->leProg("VOZ.INI"); }
  // findText gives -1 for a missing item, and index -1 clears the combo, so a misspelt colour
  // shows up as a wrong value in the checks that follow.
  static void Escolhe(QComboBox* cb, const char* texto) { cb->setCurrentIndex(cb->findText(texto)); }
};

TEST_F(Ajustes, F8WithThePasswordAppliesTheSettingsToTheFileAndTheScreen) {
  // A wrong password first: the authorisation refuses it and the settings dialog never opens.
  EXPECT_FALSE(F8([](core::TForF8a&) {}, "321"));
  // These session values change in memory only, to show later that saving the dialog does not
  // reload the session from the file.
  w().NumeroCaixa = 42;
  w().Ecf.NumeroSerie = "BE0123";
  w().Modo = core::modoPedido;
  const std::string antes = Ini();
  EXPECT_TRUE(F8([&](core::TForF8a& f) {
    EXPECT_EQ(f.windowTitle().toStdString(), "Ajustes Gerais");
    // Opening writes nothing and leaves "Aplicar" disabled; only an edit enables it.
    EXPECT_FALSE(f.LMDBTF8Aplicar->isEnabled());
    EXPECT_EQ(f.Page_Ajuste->currentIndex(), 0);
    EXPECT_EQ(Ini(), antes);
    QTest::keyClicks(f.Propaganda, "Oferta do dia");
    EXPECT_TRUE(f.LMDBTF8Aplicar->isEnabled());
    f.Cor_Solida_Fundo->click();
    Escolhe(f.Cor_Solida, "red");
    // Choosing the solid background and red changes the dialog's own preview before anything is
    // applied.
    EXPECT_EQ(f.FundoSolido->Atual(), core::TFundoTela::Tipo::Solido);
    EXPECT_EQ(f.FundoSolido->Cor(), QColor(255, 0, 0));
    f.LMDBTF8Aplicar->click();
    // "Aplicar" saves and disables itself until the next edit; OK then closes the dialog.
    EXPECT_FALSE(f.LMDBTF8Aplicar->isEnabled());
    f.LMDBTF8OK->click();
    EXPECT_FALSE(f.isVisible());
  }));
  const std::string ini = Ini();
  // The search matches on the key and "=", whatever follows, so keys with empty values here only
  // prove the key is written even though the test never touched it.
  for (const char* linha : {"propaganda=Oferta do dia", "cor_solido=red", "tipo_fundo=solido",
                            "pega_cliente=", "cliente_padrao=", "[degrade]", "estilo_solido=solido"})
    EXPECT_NE(ini.find(linha), std::string::npos) << linha << "\n" << ini;
  core::TTelaVenda* tela = core::TelaVenda();
  ASSERT_NE(tela, nullptr);
  // The sale screen takes the new text and background as soon as the dialog closes.
  EXPECT_TRUE(tela->Propaganda->Linhas().contains("Oferta do dia"));
  EXPECT_EQ(tela->Fundo->Atual(), core::TFundoTela::Tipo::Solido);
  EXPECT_EQ(tela->Fundo->Cor(), QColor(255, 0, 0));
  // The session in memory is not read back from the file.
  EXPECT_EQ(w().NumeroCaixa, 42);
  EXPECT_EQ(w().Ecf.NumeroSerie, "BE0123");
  EXPECT_EQ(w().Modo, core::modoPedido);
  // The dialog shows what was saved the next time.
  EXPECT_TRUE(F8([](core::TForF8a& f) {
    EXPECT_EQ(f.Propaganda->text().toStdString(), "Oferta do dia");
    EXPECT_EQ(f.Cor_Solida->currentText().toStdString(), "red");
    EXPECT_TRUE(f.Cor_Solida_Fundo->isChecked());
    f.LMDBTF8Cancelar->click();
  }));
}

TEST_F(Ajustes, CancelAfterChangesLeavesTheFileAndTheSettingsAlone) {
  const std::string antes = Ini();
  const std::string propaganda = core::ParamLocais.propaganda;
  const int cliente = core::ParamGerais.cliente_padrao;
  // Both ways out are tried, Esc on a field and the Cancel button, each after edits on several
  // pages.
  for (bool esc : {false, true}) {
    EXPECT_TRUE(F8([&](core::TForF8a& f) {
      QTest::keyClicks(f.Propaganda, "Nada disso");
      Escolhe(f.Cor_Letra, "yellow");
      f.Degrade_Fundo->click();
      f.CheckBox9->setChecked(true);
      f.Ed_Cliente->setText("LOJA PAULISTA");
      if (esc)
        QTest::keyClick(f.Propaganda, Qt::Key_Escape);
      else
        f.LMDBTF8Cancelar->click();
      EXPECT_FALSE(f.isVisible());
    }));
    // After either way out the file is unchanged byte for byte and the in-memory parameters keep
    // their values; a checked CheckBox9 is what writes Campos_Valor=sim, so that value must not
    // appear.
    EXPECT_EQ(Ini(), antes);
    EXPECT_EQ(core::ParamLocais.propaganda, propaganda);
    EXPECT_EQ(core::ParamGerais.cliente_padrao, cliente);
    EXPECT_NE(core::ParamGerais.Campos_Valor, "sim");
  }
}

TEST_F(Ajustes, DefaultsNeedAnExactNameAndAnEmptiedFieldKeepsTheStoredOne) {
  struct Caso {
    const char* cliente;
    int padrao;
    int venda;
  };
  // Only the exact name "LOJA PAULISTA" changes the default, to 2, and puts 2 in the sale; the
  // prefix "LOJA" and an unknown name keep the stored 1 and leave the sale's customer at 0.
  for (const Caso& c : {Caso{"LOJA", 1, 0}, Caso{"NINGUEM", 1, 0}, Caso{"LOJA PAULISTA", 2, 2}}) {
    SCOPED_TRACE(c.cliente);
    core::ParamGerais.cliente_padrao = 1;
    core::ParamGerais.cnpj_instituicaopagamento = "12345678000190";
    core::ParamGerais.codigoautorizacao = "777";
    EXPECT_TRUE(F8([&](core::TForF8a& f) {
      // The stored default 1 is shown by its name, "CONSUMIDOR".
      EXPECT_EQ(f.Ed_Cliente->text().toStdString(), "CONSUMIDOR");
      EXPECT_EQ(f.Ed_CNPJInstPag->Text(), "12345678000190");
      f.CheckBox8->setChecked(true);
      f.Ed_Cliente->setText(c.cliente);
      // An emptied CNPJ mask and a code of only spaces count as empty, and an empty field keeps
      // the stored value instead of clearing it.
      f.Ed_CNPJInstPag->clear();
      f.Ed_CodAutInstPag->setText("  ");
      // Saving directly, before OK, lets the in-memory effect be checked while the dialog is still
      // open.
      f.GravaAjustes();
      EXPECT_EQ(w().Venda.Cliente, c.venda);
      EXPECT_EQ(core::ParamGerais.cliente_padrao, c.padrao);
      EXPECT_EQ(core::ParamGerais.cnpj_instituicaopagamento, "12345678000190");
      EXPECT_EQ(core::ParamGerais.codigoautorizacao, "777");
      // From "ab-12 3" only the digits are kept, so OK stores "123".
      f.Ed_CodAutInstPag->setText("ab-12 3");
      f.LMDBTF8OK->click();
    }));
    EXPECT_EQ(core::ParamGerais.cliente_padrao, c.padrao);
    EXPECT_EQ(core::ParamGerais.codigoautorizacao, "123");
    EXPECT_NE(Ini().find("cliente_padrao=" + std::to_string(c.padrao)), std::string::npos);
    // The screen's header takes the default at once.
    EXPECT_EQ(form->Ed_Cli->text().toStdString(), c.padrao == 2 ? "LOJA PAULISTA" : "CONSUMIDOR");
  }
}

// Two customers, two sellers and two conditions of one name: the default the
// dialog shows, or the row chosen by Enter, keeps its own code.
TEST_F(Ajustes, ADefaultWhoseNameIsNotUniqueKeepsItsRow) {
  // Rows under codes 8, 9 and 6 whose names are the same as rows already in the fixture's tables.
  Linhas(TbCli, {{"cod_cli=8", "nom_cli=LOJA PAULISTA", "uf_cli=RS"}});
  Linhas(TbVen, {{"cod_ven=9", "nom_ven=JOAO SILVA"}});
  Linhas(TbCond, {{"cod_con=6", "nom_con=PRAZO", "col_con=2", "naf_con=102"}});
  struct Caso {
    const char* nome;
    std::function<void(core::TForF8a&)> passo;
  };
  const std::vector<Caso> casos = {
      {"shown as loaded", [](core::TForF8a&) {}},
      {"chosen again by Enter on the code",
       [this](core::TForF8a& f) {
         f.Page_Ajuste->setCurrentWidget(f.PagePadrao);
         // Each field gets its code typed, and Enter looks the code up and puts the row's name in
         // the field.
         for (auto [e, codigo] : {std::pair{f.Ed_Cliente, "8"}, {f.Ed_Vendedor, "9"}, {f.Ed_Condicao, "6"}}) {
           e->setFocus();
           Digita(e, codigo);
           QTest::keyClick(e, Qt::Key_Return);
         }
         EXPECT_EQ(f.Ed_Cliente->text().toStdString(), "LOJA PAULISTA");
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    core::ParamGerais.cliente_padrao = 8;
    core::ParamGerais.vendedor_padrao = 9;
    core::ParamGerais.condicao_padrao = 6;
    core::ParamGerais.pega_cliente = core::ParamGerais.pega_vendedor = core::ParamGerais.pega_condicao = "sim";
    EXPECT_TRUE(F8([&](core::TForF8a& f) {
      EXPECT_EQ(f.Ed_Cliente->text().toStdString(), "LOJA PAULISTA");
      c.passo(f);
      f.GravaAjustes();
      // Whether shown as loaded or picked again by code, saving must keep codes 8, 9 and 6, not
      // the codes of the other rows with the same names.
      EXPECT_EQ(w().Venda.Cliente, 8);
      EXPECT_EQ(w().Venda.Vendedor, 9);
      EXPECT_EQ(w().Venda.Condicao, 6);
      QTest::keyClicks(f.Propaganda, "x");  // something else edited: "Aplicar" saves
      f.LMDBTF8OK->click();
    }));
    const std::string ini = Ini();
    // The file holds the same codes after OK.
    for (const char* linha : {"cliente_padrao=8", "vendedor_padrao=9", "condicao_padrao=6"})
      EXPECT_NE(ini.find(linha), std::string::npos) << linha << "\n" << ini;
  }
}

// The window system unmapping and mapping the dialog again (minimised,
// another desktop) is no new opening: what was typed stays, and is saved.
TEST_F(Ajustes, WhatWasTypedSurvivesTheWindowBeingMappedAgain) {
  EXPECT_TRUE(F8([&](core::TForF8a& f) {
    QTest::keyClicks(f.Propaganda, "Oferta da casa");
    f.CheckBox9->setChecked(true);
    // The dialog is hidden and shown again by the window system; that showing must not reload the
    // fields from the stored settings.
    vcl::testing::UnmapAndMapAgain(f);
    EXPECT_EQ(f.Propaganda->text().toStdString(), "Oferta da casa");
    EXPECT_TRUE(f.CheckBox9->isChecked());
    EXPECT_TRUE(f.LMDBTF8Aplicar->isEnabled());
    f.LMDBTF8OK->click();
  }));
  const std::string ini = Ini();
  // The typed text and Campos_Valor=sim, from CheckBox9, both reach the file.
  for (const char* linha : {"propaganda=Oferta da casa", "Campos_Valor=sim"})
    EXPECT_NE(ini.find(linha), std::string::npos) << linha << "\n" << ini;
}

TEST_F(Ajustes, BitmapsAreTakenInAnyLetterCase) {
  // Every case saves the same image as BMP, so only the file name differs: "logo4.png" holds BMP
  // data and is still refused, and "bmp" has no extension.
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::blue);
  struct Caso {
    const char* nome;
    bool aceito;
  };
  for (const Caso& c : {Caso{"logo.bmp", true}, Caso{"LOGO2.BMP", true}, Caso{"Logo3.Bmp", true},
                        Caso{"logo4.png", false}, Caso{"bmp", false}}) {
    SCOPED_TRACE(c.nome);
    const std::string caminho = inst->prog() + c.nome;
    ASSERT_TRUE(img.save(QString::fromStdString(caminho), "BMP"));
    // NomeBitmap judges the name alone and accepts ".bmp" in any letter case.
    EXPECT_EQ(core::NomeBitmap(c.nome), c.aceito);
    EXPECT_TRUE(F8([&](core::TForF8a& f) {
      f.LMDFileOpenEdit1->setText(QString::fromStdString(caminho));
      // The logo preview loads only for an accepted name.
      EXPECT_EQ(!f.LMDImage1->pixmap().isNull(), c.aceito);
      f.Imagem_Fundo->click();
      // Choosing the image background shows background page 2, where the picture's file is given.
      EXPECT_EQ(f.Page_Fundo->currentIndex(), 2);
      f.Arquivo_Imagem->setText(QString::fromStdString(caminho));
      EXPECT_EQ(f.FundoImagem->Atual() == core::TFundoTela::Tipo::Imagem, c.aceito);
      f.LMDBTF8OK->click();
    }));
    if (c.aceito) {
      // Only accepted pictures reach the sale screen's background.
      EXPECT_EQ(core::TelaVenda()->Fundo->Atual(), core::TFundoTela::Tipo::Imagem);
    }
  }
}

// A picture whose file is missing today (a folder not mounted yet) shows
// nothing, and "Aplicar" of another setting does not forget its name.
TEST_F(Ajustes, APictureMissingTodayKeepsItsNameThroughAplicar) {
  const std::string logo = inst->prog() + "rede/logo.bmp";
  const std::string fundo = inst->prog() + "rede/fundo.bmp";
  // Both pictures are under a "rede" folder that does not exist yet.
  Prepara("modo=venda\r\n[aparencia]\r\ntipo_fundo=imagem\r\n[logotipo]\r\nlogotipo=" + logo +
          "\r\n[imagem]\r\nimagem=" + fundo + "\r\n");
  // The image background is set, but with its file missing the screen does not show it.
  EXPECT_NE(core::TelaVenda()->Fundo->Atual(), core::TFundoTela::Tipo::Imagem);
  EXPECT_TRUE(F8([&](core::TForF8a& f) {
    EXPECT_EQ(f.LMDFileOpenEdit1->text().toStdString(), logo);
    EXPECT_EQ(f.Arquivo_Imagem->text().toStdString(), fundo);
    EXPECT_TRUE(f.LMDImage1->pixmap().isNull());
    QTest::keyClicks(f.Propaganda, "Oferta");
    f.LMDBTF8OK->click();
  }));
  const std::string ini = Ini();
  // Saving another change writes both picture names back unchanged.
  for (const std::string& linha : {std::string("propaganda=Oferta"), "logotipo=" + logo, "imagem=" + fundo})
    EXPECT_NE(ini.find(linha), std::string::npos) << linha << "\n" << ini;
  // Once the file is there, the next start shows it.
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::blue);
  rtl::ForceDirectories(inst->prog() + "rede");
  ASSERT_TRUE(img.save(QString::fromStdString(fundo), "BMP"));
  // With the file created, reading the settings again shows the image on the sale screen.
  ASSERT_TRUE(core::LePdvIni(w()));
  EXPECT_EQ(core::TelaVenda()->Fundo->Atual(), core::TFundoTela::Tipo::Imagem);
}

TEST_F(Ajustes, KeysChainPagesAndBackgroundTabs) {
  EXPECT_TRUE(F8([&](core::TForF8a& f) {
    QApplication::setActiveWindow(&f);
    // The dialog opens with focus on the text colour.
    EXPECT_EQ(QApplication::focusWidget(), f.Cor_Letra);
    // PageUp on page 0 moves to page 2 with focus on btNovaRoredez; PageDown there goes back to
    // page 0.
    QTest::keyClick(f.Cor_Letra, Qt::Key_PageUp);
    EXPECT_EQ(f.Page_Ajuste->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), f.btNovaRoredez);
    QTest::keyClick(f.btNovaRoredez, Qt::Key_PageDown);
    EXPECT_EQ(f.Page_Ajuste->currentIndex(), 0);
    f.Cor_Solida_Fundo->click();
    // Enter on a background kind moves focus to that kind's first control.
    QTest::keyClick(f.Cor_Solida_Fundo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.Cor_Solida);
    // Left and Right on the background controls step between the background kinds, checking the
    // matching radio button and showing its page.
    QTest::keyClick(f.Cor_Solida, Qt::Key_Left);
    EXPECT_EQ(f.Page_Fundo->currentIndex(), 2);
    EXPECT_TRUE(f.Imagem_Fundo->isChecked());
    QTest::keyClick(f.ComboBox2, Qt::Key_Right);
    EXPECT_EQ(f.Page_Fundo->currentIndex(), 0);
    EXPECT_TRUE(f.Cor_Solida_Fundo->isChecked());
    f.Nenhum_Fundo->click();
    // With no background, the background pages are disabled; Enter then goes to OK, and Enter on
    // OK saves and closes.
    EXPECT_FALSE(f.Page_Fundo->isEnabled());
    QTest::keyClick(f.Nenhum_Fundo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.LMDBTF8OK);
    QTest::keyClick(f.LMDBTF8OK, Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
  }));
  EXPECT_NE(Ini().find("tipo_fundo=nenhum"), std::string::npos);
}

// Leaving the defaults' page checks the seller, then the condition; the
// condition's field looks its text up on entry after the first time.
TEST_F(Ajustes, TheDefaultsPageChecksWhatWasTyped) {
  EXPECT_TRUE(F8([&](core::TForF8a& f) {
    QApplication::setActiveWindow(&f);
    f.CheckBox3->setChecked(true);
    f.CheckBox4->setChecked(true);
    f.Page_Ajuste->setCurrentWidget(f.PagePadrao);
    f.Ed_Vendedor->setText("NINGUEM");
    f.Ed_Condicao->setText("NENHUMA");
    {
      ScriptedDialogs dlg;
      dlg.expect("Vendedor não localizado", ModalResult::OK);
      dlg.expect("Condição não localizada", ModalResult::OK);
      // Leaving the page with two unknown names shows both messages, the seller's first; the page
      // stays, with focus on the seller field and its text selected.
      f.Page_Ajuste->setCurrentIndex(0);
    }
    EXPECT_EQ(f.Page_Ajuste->currentWidget(), f.PagePadrao);
    EXPECT_EQ(QApplication::focusWidget(), f.Ed_Vendedor);
    EXPECT_EQ(f.Ed_Vendedor->selectedText(), "NINGUEM");
    // A seller found lets the page go; Enter there shows the row's name.
    f.Ed_Vendedor->setText("5");
    {
      ScriptedDialogs dlg;
      QTest::keyClick(f.Ed_Vendedor, Qt::Key_Return);
      EXPECT_EQ(f.Ed_Vendedor->text().toStdString(), "JOAO SILVA");
      // The first entry after a found default looks nothing up; the next does.
      f.Ed_Condicao->setFocus();
      f.Ed_Vendedor->setFocus();
      dlg.expect("Condição não localizada", ModalResult::OK);
      // The condition still holds "NENHUMA": the first entry after the seller was found shows
      // nothing, and the entry after leaving the field again shows the message.
      f.Ed_Condicao->setFocus();
    }
    {
      ScriptedDialogs dlg;
      // With the seller found, the change to page 1 goes through with no message scripted.
      f.Page_Ajuste->setCurrentIndex(1);
    }
    EXPECT_EQ(f.Page_Ajuste->currentIndex(), 1);
    f.LMDBTF8Cancelar->click();
  }));
}

// The condition is looked up when the operator enters its field, not each time
// the window comes back to it (a message box or the pick list closed, another
// window left): else the look-up's own message would bring it back for ever.
TEST_F(Ajustes, TheConditionIsNotLookedUpAgainWhenTheWindowComesBack) {
  EXPECT_TRUE(F8([&](core::TForF8a& f) {
    QApplication::setActiveWindow(&f);
    f.CheckBox3->setChecked(true);
    f.Page_Ajuste->setCurrentWidget(f.PagePadrao);
    f.Ed_Condicao->clear();
    {
      ScriptedDialogs dlg;
      f.Ed_Condicao->setFocus();  // an empty field looks nothing up, first entry or not
      f.Ed_Vendedor->setFocus();
      // The text is set while the field has no focus, so only the entry that follows looks it up.
      f.Ed_Condicao->setText("NENHUMA");
      dlg.expect("Condição não localizada", ModalResult::OK);
      f.Ed_Condicao->setFocus();
    }
    // Focus that comes back to the field because the window became active again, or a popup
    // closed, must not look the condition up again.
    for (Qt::FocusReason volta : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
      ScriptedDialogs dlg;
      QFocusEvent ev(QEvent::FocusIn, volta);
      QCoreApplication::sendEvent(f.Ed_Condicao, &ev);
      EXPECT_TRUE(dlg.calls().empty()) << volta;
    }
    f.LMDBTF8Cancelar->click();
  }));
}

}  // namespace
