# SPDX-License-Identifier: GPL-3.0-or-later
# torvane_embed_file(OUT_CPP SYMBOL INPUT): generates OUT_CPP that defines
#   extern const unsigned char SYMBOL[]; extern const std::size_t SYMBOLSize;
# holding the bytes of INPUT exactly (no terminating NUL counted).
function(torvane_embed_file out_cpp symbol input)
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out_cpp} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFileScript.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedFileScript.cmake
    COMMENT "Embedding ${input}"
    VERBATIM)
endfunction()
