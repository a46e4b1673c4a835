# cmake -DFOLDER=<dir> -DOUTPUT=<file.cpp> [-DFUNCTION=<name>] -P EmbedScriptsGenerate.cmake
# Writes the scripts of FOLDER as byte arrays (see EmbedScripts.cmake); the output is rewritten only when
# its content changes.

file(GLOB scripts ${FOLDER}/*.sql)
list(SORT scripts)

set(arrays "")
set(entries "")
set(index 0)
foreach(script IN LISTS scripts)
  get_filename_component(name ${script} NAME_WE)
  if(NOT name MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "script name must be letters, digits and _: ${script}")
  endif()
  file(READ ${script} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 32 bytes a line keeps the generated source readable in a debugger.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char kScript${index}[] = {\n    ${bytes}0x00};\n")
  string(APPEND entries "    {\"${name}\", kScript${index}, sizeof(kScript${index}) - 1},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(text "// Generated from ${FOLDER} by cmake/EmbedScriptsGenerate.cmake. Do not edit.\n")
string(APPEND text "#include \"foundation/data/DatabasePatcher.h\"\n\nnamespace {\n\n${arrays}")
if(index GREATER 0)
  string(APPEND text "const zyl::TScriptResource kScripts[] = {\n${entries}};\n")
endif()
string(APPEND text "\n}  // namespace\n\n")

if(FUNCTION)
  if(index GREATER 0)
    set(span "std::span<const TScriptResource>(kScripts)")
  else()
    set(span "{}")
  endif()
  string(APPEND text "namespace zyl::detail {\n\nstd::span<const TScriptResource> ${FUNCTION}() {\n  return ${span};\n}\n\n}  // namespace zyl::detail\n")
elseif(index GREATER 0)
  string(APPEND text "namespace {\nconst bool kRegistered = (zyl::RegisterScriptResources(kScripts), true);\n}  // namespace\n")
endif()

file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
