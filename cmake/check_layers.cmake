# Checks that every engine file includes only its own subsystem and the ones below it, that the
# engine never includes the game's rules or content, that each subsystem opens with
# platform/<subsystem>/<subsystem>.h (the one header whose comment starts "// Subsystem
# <subsystem>"), and that no engine file names the game: its creatures, people and machines,
# the tower's sides, its art's motions and what its weapons shoot (the lists below). Then the game's folders: no mode includes the other (its tests neither),
# common/ and ads/ include no mode, and a mode's rules (match/, spiders/, turrets/, ...) never
# include its presentation (hud/, scene/, bots/, art/, sound/).
# Run by CTest:
#   cmake -DSOURCE_DIR=<repo> -P cmake/check_layers.cmake
# A failure names the file, the include and the subsystems the file may use; move the code down
# to a subsystem both can see, or pass what it needs in from above. A game word in the engine
# names the file, the word and its line: the art or rule it belongs to goes to its mode's folder
# (or common/), and the engine takes it by name from a registry. What two modes both need goes
# to common/; what the rules need of the HUD or the scene, they are given from above (an
# interface the rules declare, a reference the scene sets).

cmake_minimum_required(VERSION 3.25)  # in script mode too: IN_LIST

set(allowed_core core)
set(allowed_ui core ui)
set(allowed_physics core physics)
set(allowed_audio core audio)
set(allowed_render core ui physics render)
set(allowed_services core ui services)
set(allowed_host core ui physics audio render services host web)
set(allowed_web core ui physics audio render services host web)

file(GLOB subsystems RELATIVE ${SOURCE_DIR}/platform ${SOURCE_DIR}/platform/*)
set(failures "")
foreach(sub ${subsystems})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/platform/${sub})
    list(APPEND failures "platform/${sub}: engine files live in a subsystem folder")
    continue()
  endif()
  if(NOT DEFINED allowed_${sub})
    list(APPEND failures "platform/${sub}/: unknown subsystem; give it a row in check_layers.cmake")
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/platform/${sub}/*.h ${SOURCE_DIR}/platform/${sub}/*.cpp
       ${SOURCE_DIR}/platform/${sub}/*.js)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" target "${line}")
      if(target MATCHES "^platform/([a-z_]+)/")
        set(dep ${CMAKE_MATCH_1})
        list(FIND allowed_${sub} ${dep} found)
        if(found EQUAL -1)
          list(APPEND failures "${rel}: includes ${target}, but ${sub} may use only: ${allowed_${sub}}")
        endif()
      elseif(target MATCHES "^(common|siege|zombies|ads|scenes|app)/")
        list(APPEND failures "${rel}: includes ${target}, but the engine must not know the game")
      endif()
    endforeach()
  endforeach()
endforeach()

# Each subsystem is described once, at the top of its opening header.
foreach(sub ${subsystems})
  if(IS_DIRECTORY ${SOURCE_DIR}/platform/${sub} AND NOT EXISTS ${SOURCE_DIR}/platform/${sub}/${sub}.h)
    list(APPEND failures "platform/${sub}/: no opening header platform/${sub}/${sub}.h (the subsystem's description, then its main includes)")
  endif()
endforeach()
file(GLOB_RECURSE engine_headers ${SOURCE_DIR}/platform/*.h)
foreach(file ${engine_headers})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  file(STRINGS ${file} described REGEX "^// Subsystem ")
  if(rel MATCHES "^platform/([a-z_]+)/([a-z_]+)\\.h$" AND CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
    set(sub ${CMAKE_MATCH_1})
    if(NOT described MATCHES "^// Subsystem ${sub}[ ,:]")
      list(APPEND failures "${rel}: an opening header starts with \"// Subsystem ${sub}\" and what it holds")
    endif()
  elseif(described)
    list(APPEND failures "${rel}: describes a subsystem, which only platform/<subsystem>/<subsystem>.h does")
  endif()
endforeach()

# Words of the game the engine never names: its creatures and people, its machines, the tower's
# sides, the motions of its art and what its weapons shoot. Two kinds:
#  - game_words are caught anywhere, in any case, inside longer names too; a space in one stands
#    for a space, an underscore or nothing ("machine gun" catches MachineGun and machine_gun);
#  - game_names are caught only as words of their own or as the humps of a camel-case name
#    (BowDraw, kSpearTip, BOSS), since as a piece of a longer word they are the engine's own
#    ("elbow", "knock", "bossa", "SequentialImpulse", "toil"). Their forms are listed each.
# Plain engine words that the game also uses stay allowed: arrow (keys, markers), gate and
# crawler (rigs), door, wave, upgrade, tower (an occluder such as a tower).
set(game_words spider princess zombie bowman bowmen spearman spearmen turret crossbow siege
  railgun cannon "machine gun" "tower side" "arrow slit" "spear trap" "boiling oil" shamble
  "walk style")
set(game_names bow bows spear spears nock nocked nocking bolt bolts boss limp limping stroll
  flee fleeing oil fear)

# A game name as a regular expression, over the text with a line break added at each end: the
# name lowercase or capitalised after a non-letter, capitalised after a lowercase letter or digit
# (a camel hump), or all capitals on its own; never followed by a lowercase letter. (CMake's
# regular expressions take ten groups at most, so the pattern has none.)
function(game_name_pattern word out)
  string(SUBSTRING ${word} 0 1 first)
  string(SUBSTRING ${word} 1 -1 rest)
  string(TOUPPER ${first} First)
  string(TOUPPER ${word} WORD)
  set(${out} "[^A-Za-z][${first}${First}]${rest}[^a-z]|[a-z0-9]${First}${rest}[^a-z]|[^A-Za-z]${WORD}[^A-Za-z]" PARENT_SCOPE)
endfunction()

set(game_checks "")
set(words_pattern "")
set(names_pattern "")
foreach(word ${game_words})
  string(REPLACE " " "[ _]?" pattern "${word}")
  list(APPEND game_checks "${word}")
  list(APPEND words_pattern "${pattern}")
  set(game_check_${word}_pattern "${pattern}")
  set(game_check_${word}_name FALSE)
endforeach()
foreach(word ${game_names})
  game_name_pattern(${word} pattern)
  list(APPEND game_checks "${word}")
  list(APPEND names_pattern "${pattern}")
  set(game_check_${word}_pattern "${pattern}")
  set(game_check_${word}_name TRUE)
endforeach()
list(JOIN words_pattern "|" words_pattern)
list(JOIN names_pattern "|" names_pattern)

file(GLOB_RECURSE engine_files ${SOURCE_DIR}/platform/*)
foreach(file ${engine_files})
  file(READ ${file} text)
  set(text "\n${text}\n")
  string(TOLOWER "${text}" lower)
  if(NOT lower MATCHES "${words_pattern}" AND NOT text MATCHES "${names_pattern}")
    continue()
  endif()
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  foreach(word ${game_checks})
    if(game_check_${word}_name)
      set(searched "${text}")
    else()
      set(searched "${lower}")
    endif()
    string(REGEX MATCH "${game_check_${word}_pattern}" hit "${searched}")
    if(hit STREQUAL "")
      continue()
    endif()
    # The line of the hit's last character, which belongs to the word or follows it on its line.
    string(FIND "${searched}" "${hit}" at)
    string(LENGTH "${hit}" length)
    math(EXPR end "${at} + ${length} - 1")
    string(SUBSTRING "${searched}" 0 ${end} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks line)
    list(APPEND failures "${rel}:${line}: names the game's '${word}', which the engine must not know")
  endforeach()
endforeach()

# The game's folders.
set(game_modes siege zombies)
set(mode_presentation hud scene bots art sound)
set(game_roots common ads ${game_modes})
foreach(mode ${game_modes})
  list(APPEND game_roots tests/${mode})
endforeach()
foreach(root ${game_roots})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.cpp)
  string(REGEX REPLACE "^tests/" "" owner ${root})
  foreach(file ${files})
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    # The folder inside a mode (empty for common/, ads/ and tests), and whether it holds rules.
    set(part "")
    set(rules FALSE)
    if(owner IN_LIST game_modes AND NOT root MATCHES "^tests/")
      if(rel MATCHES "^${owner}/([a-z_]+)/")
        set(part ${CMAKE_MATCH_1})
        if(NOT part IN_LIST mode_presentation)
          set(rules TRUE)
        endif()
      else()
        list(APPEND failures "${rel}: a mode's files live in its folders (its rules' or ${mode_presentation})")
      endif()
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" target "${line}")
      if(NOT target MATCHES "^([a-z_]+)/(([a-z_]+)/)?")
        continue()
      endif()
      set(target_root ${CMAKE_MATCH_1})
      set(target_part "${CMAKE_MATCH_3}")
      if(NOT target_root IN_LIST game_modes)
        continue()
      endif()
      if(NOT owner IN_LIST game_modes)
        list(APPEND failures "${rel}: includes ${target}, but ${owner}/ serves both modes and includes neither")
      elseif(NOT target_root STREQUAL owner)
        list(APPEND failures "${rel}: includes ${target}, but no mode includes another (what both need goes to common/)")
      elseif(rules AND target_part IN_LIST mode_presentation)
        list(APPEND failures "${rel}: includes ${target}, but a mode's rules never include its ${target_part}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "layers: every engine include goes down, each subsystem opens with its own header, "
               "the engine names nothing of the game, the modes keep apart and their rules below "
               "their presentation")
