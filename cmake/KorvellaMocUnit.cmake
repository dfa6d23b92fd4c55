# A program whose sources include their own moc output leaves AUTOMOC's compilation unit empty; loading a
# precompiled header for that empty file costs as much as compiling a small test. Without it, the unit compiles
# in no time, and a unit that does hold moc code still compiles, from the headers it includes itself.
function(korvella_skip_moc_unit_pch target)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
