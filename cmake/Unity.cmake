# kestrel_compile_together(TARGET): TARGET's files are compiled eight to a translation unit, so
# the headers they share are parsed once per eight files instead of once a file (it halves the
# compile time of our small files). Names of internal linkage must therefore be a file's own
# within its target: two files' helpers of one name would meet in one unit (for src/ the rules
# checker, scripts/check-rules, says so).
function(kestrel_compile_together target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()
