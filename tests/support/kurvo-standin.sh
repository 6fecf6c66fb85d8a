#!/bin/sh
# Stands in for a built Kurvo.exe: records that it was started, its arguments and its working
# folder in started.txt there (written whole, then renamed, so a reader never sees half of it).
{
    echo "$#"
    for argument in "$@"; do echo "$argument"; done
    pwd
} >started.tmp && mv started.tmp started.txt
