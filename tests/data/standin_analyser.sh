#!/bin/sh
# A stand-in for mystem.exe in the harvest tests: the lemmas of the words of
# the test answers, fixed here, so the tests follow the harvest and not the
# dictionary. Called as mystem.exe is: -n -e utf-8 IN OUT.
in="$4"
out="$5"
sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' "$in" | while IFS= read -r word; do
    case "$word" in
    Купить | купить) lemma=купить ;;
    Москве | москве) lemma=москва ;;
    Окна | окна | окно | окон) lemma=окно ;;
    ПВХ | пвх) lemma=пвх ;;
    Пластиковые | пластиковые | пластиковых) lemma=пластиковый ;;
    дешево) lemma=дешево ;;
    доставка | доставкой) lemma=доставка ;;
    каталог) lemma=каталог ;;
    ключ) lemma=ключ ;;
    монтаж) lemma=монтаж ;;
    недорого) lemma=недорогой ;;
    отзывы) lemma=отзыв ;;
    производство) lemma=производство ;;
    профиль | профиля) lemma=профиль ;;
    размеры) lemma=размер ;;
    стеклопакет | стеклопакеты) lemma=стеклопакет ;;
    установка | установку) lemma=установка ;;
    цена | цены) lemma=цена ;;
    *) lemma="$word??" ;;
    esac
    printf '%s{%s}\n' "$word" "$lemma"
done >"$out"
