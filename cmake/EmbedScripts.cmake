# Embeds the SQL scripts of a folder (*.sql, each under its file name without extension) into a target.
# The source is generated at build time, so adding or changing a script needs no reconfigure.
#   function_name given: the scripts are what zyl::detail::<function_name>() answers (the library's own set);
#   function_name empty: the scripts are registered when the program starts (test programs).

set(MARDO_EMBED_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/EmbedScriptsGenerate.cmake)

function(mardo_embed_scripts target folder function_name)
  file(GLOB scripts CONFIGURE_DEPENDS ${folder}/*.sql)
  string(MAKE_C_IDENTIFIER "${target}" id)
  set(output ${CMAKE_BINARY_DIR}/generated/embedded/${id}_scripts.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DOUTPUT=${output} -DFUNCTION=${function_name}
            -P ${MARDO_EMBED_GENERATOR}
    DEPENDS ${scripts} ${MARDO_EMBED_GENERATOR}
    COMMENT "Embedding the SQL scripts of ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
