#pragma once
// The keyboard of a dialog, routed by the name of the control that has the
// focus (compared in upper case): Enter goes to the next control in tab
// order, or clicks the focused push button; Up goes to the previous control
// from an edit or a push button; Esc cancels. A dialog lists its own cases in a table
// that is looked at first, for the focused control and then its named
// parents (a radio group's buttons answer to the group's name).
//
// The router takes the application's key hook while its form is shown and
// gives back the hook it found when the form hides or dies. A form that keeps
// the application's hook for itself (the sale screen) feeds the router from
// its own event filter instead (PelaForma): then only its table answers, a
// row for a control's keys beside the cases of one key, and Esc cancels only
// where Cancela was given.
#include <QObject>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/vcl/key_filter.h"

class QKeyEvent;
class QWidget;

namespace vcl {

class KeyRouter : public QObject {
 public:
  // True consumes the key.
  using Acao = std::function<bool()>;
  using AcaoTecla = std::function<bool(QKeyEvent*)>;

  enum class Gancho { Aplicacao, PelaForma };

  explicit KeyRouter(QWidget* form, Gancho gancho = Gancho::Aplicacao);  // becomes the form's child
  ~KeyRouter() override;

  // Esc's action; by default the form is closed.
  void Cancela(std::function<void()> acao) { cancela_ = std::move(acao); }
  // `key` on the control named `nome`; Qt::Key_Return stands for both Enter keys.
  void Caso(const std::string& nome, int key, Acao acao);
  // Every other key on the control named `nome` (no case of its own took it).
  void Campo(const std::string& nome, AcaoTecla acao);

  // The next/previous control that takes the focus by Tab.
  void Proximo();
  void Anterior();

  // The hook: a key aimed at a control of the form.
  bool Trata(QObject* receiver, QKeyEvent* e);

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void Ativa();
  void Desativa();
  void Move(bool adiante);

  QWidget* form_;
  Gancho gancho_;
  std::map<std::pair<std::string, int>, Acao> casos_;
  std::map<std::string, AcaoTecla> campos_;
  std::function<void()> cancela_;
  KeyFilter::Saved salvo_;
  bool ativo_ = false;
};

}  // namespace vcl
