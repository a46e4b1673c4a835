#pragma once

// Messages to the user. Domain code asks through here; a program with a user interface installs a
// hook that shows the text and answers. Without a hook every message answers true, which is what a
// server needs: confirmations and questions are taken as yes and nothing is shown.

#include "foundation/util/Format.h"

#include <functional>
#include <string>
#include <string_view>

namespace zyl {

enum class TMessageKind { Confirmacao = 0, Pergunta = 1, Informacao = 2, Erro = 3 };

using TMessageHook = std::function<bool(const std::string& text, TMessageKind kind)>;

// Installs the process-wide hook; an empty function removes it.
void SetMessageHook(TMessageHook hook);

// The hook's answer, or true when none is installed.
bool ExibirMensagem(const std::string& text, TMessageKind kind);
inline bool Confirmar(const std::string& text) {
  return ExibirMensagem(text, TMessageKind::Confirmacao);
}
// For actions that cannot be undone (charges cancelled at a provider, remote rows deleted): the hook's
// answer, or false when none is installed, so a server never destroys anything unasked.
bool ConfirmarDestrutivo(const std::string& text);
inline bool Perguntar(const std::string& text) {
  return ExibirMensagem(text, TMessageKind::Pergunta);
}

// Text typed by the user in a dialog (title, prompt; `valor` comes in as the initial text and goes out
// as the one typed); false when the dialog was cancelled.
using TTextInputHook = std::function<bool(const std::string& titulo, const std::string& prompt, std::string& valor)>;

// Installs the process-wide text-input hook; an empty function removes it.
void SetTextInputHook(TTextInputHook hook);
// The hook's answer; without a hook nobody can type, so the dialog counts as cancelled (false).
bool SolicitarTexto(const std::string& titulo, const std::string& prompt, std::string& valor);

// The formatting forms: the text is formatted for display (decimal ',') first.
template <class... Args>
bool ExibirMensagemFmt(TMessageKind kind, std::string_view format, const Args&... args) {
  return ExibirMensagem(Format(DisplayFormatSettings(), format, args...), kind);
}
template <class... Args>
bool ConfirmarFmt(std::string_view format, const Args&... args) {
  return ExibirMensagemFmt(TMessageKind::Confirmacao, format, args...);
}

template <class... Args>
bool ConfirmarDestrutivoFmt(std::string_view format, const Args&... args) {
  return ConfirmarDestrutivo(Format(DisplayFormatSettings(), format, args...));
}

}  // namespace zyl
